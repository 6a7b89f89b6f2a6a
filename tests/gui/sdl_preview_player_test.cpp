// SPDX-License-Identifier: GPL-3.0-or-later
// The real preview player on SDL's disk driver, which writes what it would play into a file:
// those bytes must be the song as ffmpeg decodes it, then silence. SDL may write a buffer of
// silence first, when its thread runs before the device is unpaused.
#include "app/sdl_preview_player.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/qt_host.h"
#include "gui_fixtures.h"

using tavrel::app::SdlPreviewPlayer;

class SdlPreviewPlayerTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    QString m_output;

    QByteArray decodedByFfmpeg(const QString& path) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
                     {"-v", "error", "-i", path, "-f", "s16le", "-ar", "48000", "-ac", "2", "-"});
        ffmpeg.waitForFinished(30000);
        return ffmpeg.readAllStandardOutput();
    }
    QByteArray written() {
        QFile file(m_output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Without the whole silent stereo frames (4 bytes) at its start.
    static QByteArray fromTheFirstSound(QByteArray bytes) {
        qsizetype silent = 0;
        while (silent + 4 <= bytes.size() && bytes.mid(silent, 4) == QByteArray(4, '\0'))
            silent += 4;
        return bytes.mid(silent);
    }

private slots:
    void initTestCase() {
        m_output = m_temp.filePath("played.raw");
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", m_output.toUtf8());
        qputenv("SDL_DISKAUDIODELAY", "1");
    }

    void theBytesPlayedAreTheDecodedSong() {
        // 48 kHz stereo, so the decoder passes the samples through as they are.
        const QString song = m_temp.filePath("tone.wav");
        QVERIFY(tavrel::testing::makeTone(song, 0.7, 48000, 2));
        const QByteArray expected = decodedByFfmpeg(song);
        QCOMPARE(expected.size(), 0.7 * 48000 * 4);
        SdlPreviewPlayer player;
        QSignalSpy finished(&player, &SdlPreviewPlayer::finished);
        player.play(song.toStdString());
        QVERIFY(player.playing());
        QVERIFY(finished.wait(10000));
        QVERIFY(!player.playing());
        const QByteArray bytes = fromTheFirstSound(written());
        const QByteArray sound = fromTheFirstSound(expected);
        QVERIFY(bytes.size() >= sound.size());
        QVERIFY(bytes.left(sound.size()) == sound);
        QVERIFY(bytes.mid(sound.size()).count('\0') == bytes.size() - sound.size());
    }

    void aMonoSongOfAnotherRateIsResampledToTheOutput() {
        const QString song = m_temp.filePath("mono.ogg");
        QVERIFY(tavrel::testing::makeTone(song, 0.5, 22050, 1));
        SdlPreviewPlayer player;
        QSignalSpy finished(&player, &SdlPreviewPlayer::finished);
        player.play(song.toStdString());
        QVERIFY(finished.wait(10000));
        // Half a second at 48 kHz, 4 bytes a frame, within a few frames of the resampler's edge.
        QByteArray bytes = fromTheFirstSound(written());
        while (bytes.endsWith(QByteArray(4, '\0'))) bytes.chop(4);
        QVERIFY2(qAbs(bytes.size() - 96000) < 4 * 600, qPrintable(QString::number(bytes.size())));
    }

    void theCompletionSoundIsShortAndHeard() {
        SdlPreviewPlayer player;
        QSignalSpy finished(&player, &SdlPreviewPlayer::finished);
        player.play(tavrel::app::completionSoundPath());
        QVERIFY(finished.wait(10000));
        QByteArray bytes = written();
        while (bytes.endsWith(QByteArray(4, '\0'))) bytes.chop(4);
        // 48 kHz stereo, 4 bytes a frame: between a quarter of a second and two seconds.
        QVERIFY2(bytes.size() > 48000 && bytes.size() < 384000,
                 qPrintable(QString::number(bytes.size())));
        // Heard: the loudest sample is well above silence (the file peaks at 0.6 of full scale).
        const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
        int loudest = 0;
        for (qsizetype k = 0; k < bytes.size() / 2; ++k)
            loudest = std::max(loudest, std::abs(int(samples[k])));
        QVERIFY2(loudest > 8000, qPrintable(QString::number(loudest)));
    }

    void aNewSongStopsTheOldOneAndStopIsImmediate() {
        const QString longSong = m_temp.filePath("long.wav");
        QVERIFY(tavrel::testing::makeTone(longSong, 20, 48000, 2));
        SdlPreviewPlayer player;
        QSignalSpy finished(&player, &SdlPreviewPlayer::finished);
        player.play(longSong.toStdString());
        player.play(longSong.toStdString());
        QVERIFY(player.playing());
        QElapsedTimer timer;
        timer.start();
        player.stop();
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(!player.playing());
        QTest::qWait(200);
        QCOMPARE(finished.count(), 0);  // a stopped song does not report its end
    }

    void aFileThatPlaysInNoWayEndsAtOnce() {
        const QString garbage = m_temp.filePath("garbage.mp3");
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'z'));
        file.close();
        SdlPreviewPlayer player;
        QSignalSpy finished(&player, &SdlPreviewPlayer::finished);
        player.play(garbage.toStdString());
        QVERIFY(finished.wait(2000));
        QVERIFY(!player.playing());
        player.play(m_temp.filePath("missing.wav").toStdString());
        QVERIFY(finished.wait(2000));
    }
};

QTEST_MAIN(SdlPreviewPlayerTest)
#include "sdl_preview_player_test.moc"
