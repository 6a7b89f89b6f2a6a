// SPDX-License-Identifier: GPL-3.0-or-later
// The main of test programs whose code draws text: like a front end, it creates the
// QGuiApplication that fonts need, on the offscreen platform, since tests show no window.
#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
    char name[] = "tavrel-tests";
    char platformFlag[] = "-platform";
    char platform[] = "offscreen";
    char* qtArguments[] = {name, platformFlag, platform, nullptr};
    int qtArgumentCount = 3;
    const QGuiApplication application(qtArgumentCount, qtArguments);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
