// SPDX-License-Identifier: GPL-3.0-or-later
// Project and settings files from outside: whatever the bytes, opening must neither crash nor
// hang, and what was read must save and read back as the same list.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/host.h"
#include "project/build_settings.h"
#include "project/project_file.h"

namespace {

class SilentHost : public tavrel::base::Host {
public:
    void showMessage(const std::string&, const std::string&, tavrel::base::MessageIcon) override {}
    tavrel::base::Answer ask(const std::string&, const std::string&, tavrel::base::QuestionButtons,
                             tavrel::base::MessageIcon) override {
        return tavrel::base::Answer::Ok;
    }
};

std::string scratch(const char* name) {
    return "/tmp/tavrel-fuzz-" + std::to_string(getpid()) + "-" + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrel::project;
    static const std::string input = scratch("in.prj"), output = scratch("out.prj");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SilentHost host;
    AudioList list(host);
    OpenProject(list, input, host);
    LoadBuildSettings(input);
    ReadVersion(input);
    ReadLink("Home page", host, input);
    if (list.empty()) return 0;

    std::remove(output.c_str());
    if (!SaveProject(list, output, host)) abort();
    AudioList again(host);
    OpenProject(again, output, host);
    // Songs were kept only when their file exists, and it still does: the same rows come back.
    if (again.tree().rowCount() != list.tree().rowCount()) abort();
    for (int r = 0; r < list.tree().rowCount(); ++r) {
        const EntryRecord& a = list.tree().nodeAt(r)->record();
        const EntryRecord& b = again.tree().nodeAt(r)->record();
        if (a.kind != b.kind || a.path() != b.path() || a.playTime() != b.playTime()) abort();
    }
    return 0;
}
