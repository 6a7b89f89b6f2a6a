// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/vlc_player.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/process.h"
#include "support/temp_folder.h"

namespace tavrel::testing {

namespace fs = std::filesystem;

// A folder under the temporary folder that the unprivileged user can read (the disc) and write
// (its home, snapshots, sound); removed with everything in it.
class PlayerFolder {
public:
    // Failure is not thrown: either m_path stays empty or the copied VIDEO_TS is absent, and
    // ready() tells the caller. Callers have to ask it before they use a path.
    explicit PlayerFolder(const std::string& disc) {
        std::string base = (fs::temp_directory_path() / "tavrel-vlc-XXXXXX").string();
        std::vector<char> name(base.begin(), base.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) return;
        m_path = std::string(name.data()) + "/";
        std::error_code ec;
        fs::create_directories(m_path + "disc", ec);
        fs::copy(fs::path(disc) / "VIDEO_TS", m_path + "disc/VIDEO_TS",
                 fs::copy_options::recursive, ec);
        for (const char* writable : {"home", "out"}) {
            fs::create_directories(m_path + writable, ec);
            fs::permissions(m_path + writable, fs::perms::all, ec);
        }
        // The copies may carry modes from the source that shut other users out, so folders are
        // made enterable and files readable for everyone.
        for (const auto& entry : fs::recursive_directory_iterator(m_path + "disc", ec))
            fs::permissions(entry.path(),
                            entry.is_directory() ? fs::perms(0755) : fs::perms(0644), ec);
        // mkdtemp makes the folder with mode 0700; unless it is opened here, the other user can't
        // reach anything below it.
        fs::permissions(m_path, fs::perms(0755), ec);
        fs::permissions(m_path + "disc", fs::perms(0755), ec);
    }
    ~PlayerFolder() {
        std::error_code ec;
        // After a failed mkdtemp there is no folder of this object to remove.
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    PlayerFolder(const PlayerFolder&) = delete;
    PlayerFolder& operator=(const PlayerFolder&) = delete;

    bool ready() const { return !m_path.empty() && fs::exists(m_path + "disc/VIDEO_TS"); }
    std::string file(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

namespace {

// The command line start that runs a program as the unprivileged user (VLC refuses root).
std::vector<std::string> asPlayerUser(const PlayerFolder& folder) {
    std::vector<std::string> argv;
    // Only root can and need switch users. In both cases the words end inside an env command, so a
    // caller may add more NAME=value words before the program's name.
    if (geteuid() == 0) argv = {"runuser", "-u", "nobody", "--"};
    argv.push_back("env");
    argv.push_back("HOME=" + folder.file("home"));
    return argv;
}

// Reads a little-endian number from its highest byte down: the bytes 44 AC give 0xAC44 = 44100.
// The caller makes sure that at + bytes lies within the string.
uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(b[at + i]);
    return value;
}

void readWav(const std::string& bytes, PlayedSound& sound) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) {
        sound.error = "VLC wrote no WAV file";
        return;
    }
    // The chunks start after the 12 bytes of RIFF, size and form type. The walk ends at the data
    // chunk, so the format is picked up only from a fmt chunk before it.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        size_t size = le(bytes, at + 4, 4);
        // A chunk's body starts 8 bytes in; the channel count is 2 bytes into it and the rate 4.
        // The test asks for the 16-byte body of a plain fmt chunk.
        if (id == "fmt " && at + 24 <= bytes.size()) {
            sound.channels = static_cast<int>(le(bytes, at + 10, 2));
            sound.sampleRate = static_cast<int>(le(bytes, at + 12, 4));
        } else if (id == "data") {
            // VLC may leave the size of an unfinished file at 0.
            if (size == 0 || at + 8 + size > bytes.size()) size = bytes.size() - at - 8;
            // Samples are taken as 16-bit, so an odd last byte is dropped; memcpy also spares
            // reading them through a misaligned pointer.
            sound.samples.resize(size / 2);
            std::memcpy(sound.samples.data(), bytes.data() + at + 8, sound.samples.size() * 2);
            return;
        }
        // RIFF pads chunks to an even length without counting the pad: a size of 5 moves on by 8 +
        // 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    sound.error = "no data in VLC's WAV file";
}

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. The
// result is 0 when either call fails.
int freeLoopbackPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // The port has to be released, as VLC itself is to listen on it.
    close(s);
    return port;
}

// Starts argv in a process group of its own, its output going to the log file.
pid_t startGroup(const std::vector<std::string>& argv, const std::string& logPath) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Parent and child both set the group, so it exists whichever runs first; stopGroup relies
        // on the group number being the child's pid.
        setpgid(0, 0);
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(log, 1);
        dup2(log, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit leaves the child without running the test
        // program's exit handlers or flushing its copied buffers.
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    return pid;
}

// Gives the group a moment to end by itself, then kills it.
void stopGroup(pid_t pid, int graceTenths) {
    // A failed fork gives -1, and kill(-pid) would then aim at process 1; 0 would mean the
    // caller's own group.
    if (pid <= 0) return;
    // One round is a tenth of a second, so 30 waits about 3 s and 0 kills at once. A leader that
    // ends in time is reaped here and the kill is skipped.
    for (int i = 0; i < graceTenths; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The negative number reaches every process of the group, also those started through wrappers
    // such as runuser, xvfb-run and sh.
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Inside single quotes the shell takes all but the quote itself literally, so a quote closes the
// string, adds an escaped one and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// Plays a copy of the disc into a WAV file and loads that file. Sound and log are read into memory
// before the return, because the player folder and all its files go with the local object.
// Failures come back in the error field.
PlayedSound playTitleSound(const std::string& folder, int title, double seconds) {
    PlayedSound sound;
    PlayerFolder player(folder);
    if (!player.ready()) {
        sound.error = "cannot copy the disc for VLC";
        return sound;
    }
    const std::string wav = player.file("out/sound.wav");
    std::vector<std::string> argv = asPlayerUser(player);
    for (const std::string& a :
         {std::string("cvlc"), std::string("-I"), std::string("dummy"), std::string("--vout=dummy"),
          std::string("--aout=afile"), "--audiofile-file=" + wav,
          // More time before a late decoder's sound counts as too late, for loaded machines.
          std::string("--disc-caching=3000"), std::string("-v"),
          "dvd://" + player.file("disc") + "#" + std::to_string(title)})
        argv.push_back(a);
    // The file output takes the sound as fast as VLC decodes it and the title repeats, so VLC
    // is stopped once the file holds enough (a stop or run time makes it skip the start).
    const pid_t pid = startGroup(argv, player.file("vlc.log"));
    // A 44-byte header plus 4 bytes for each 16-bit stereo frame at 48000 Hz: 2 seconds make
    // 384044 bytes.
    const uintmax_t wanted = 44 + static_cast<uintmax_t>(seconds * 48000) * 4;
    // Waits about 30 s at most, and less when VLC ends by itself; what was written by then is
    // still read.
    for (int i = 0; i < 300; ++i) {
        std::error_code ec;
        if (fs::exists(wav, ec) && fs::file_size(wav, ec) >= wanted) break;
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The sound is already in the file, so no grace is given; readWav copes with the size field
    // that a killed VLC leaves unfinished.
    stopGroup(pid, 0);
    sound.log = readFile(player.file("vlc.log"));
    readWav(readFile(wav), sound);
    if (sound.error.empty() && sound.samples.empty()) sound.error = "VLC played no sound";
    if (!sound.error.empty()) sound.error += "\n" + sound.log;
    return sound;
}

namespace {

// Sample frames [begin, end) of [from, to) seconds, clipped to the sound.
std::pair<size_t, size_t> frameRange(const PlayedSound& sound, double from, double to) {
    // Sound without a format gives an empty range, which also avoids dividing by zero channels.
    // The times must not be negative, since they are converted to size_t, and callers test end >
    // begin themselves.
    if (sound.channels <= 0 || sound.sampleRate <= 0) return {0, 0};
    const size_t frames = sound.samples.size() / sound.channels;
    return {std::min(frames, size_t(from * sound.sampleRate)),
            std::min(frames, size_t(to * sound.sampleRate))};
}

}  // namespace

// Counts sign changes in the first channel; a sine has two per cycle, so 880 of them in one second
// mean 440 Hz. An empty stretch gives 0.
double toneFrequency(const PlayedSound& sound, double from, double to) {
    const auto [begin, end] = frameRange(sound, from, to);
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
        crossings += (sound.samples[(i - 1) * sound.channels] < 0) !=
                     (sound.samples[i * sound.channels] < 0);
    return end > begin ? crossings / 2.0 / (double(end - begin) / sound.sampleRate) : 0;
}

// The root mean square of the first channel in sample units: a full sine with peak 10000 gives
// about 7071. An empty stretch gives 0.
double toneLevel(const PlayedSound& sound, double from, double to) {
    const auto [begin, end] = frameRange(sound, from, to);
    double sum = 0;
    for (size_t i = begin; i < end; ++i) {
        const double v = sound.samples[i * sound.channels];
        sum += v * v;
    }
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0;
}

// Starts VLC on a virtual display and connects to its remote control. A failure is left in m_error
// and the object stays usable: command() then returns an empty reply. The target is appended to
// the disc's address as it stands.
VlcRemote::VlcRemote(const std::string& folder, const std::string& target) {
    m_player = std::make_unique<PlayerFolder>(folder);
    if (!m_player->ready()) {
        m_error = "cannot copy the disc for VLC";
        return;
    }
    m_folder = m_player->file("");
    std::error_code ec;
    fs::create_directories(m_folder + "out/snapshots", ec);
    fs::permissions(m_folder + "out/snapshots", fs::perms::all, ec);
    const int port = freeLoopbackPort();
    // exec replaces the shell with the command, so no extra sh stays between xvfb-run and the
    // player.
    std::string vlc = "exec";
    auto addWord = [&vlc](const std::string& word) { vlc.append(" ").append(shellQuoted(word)); };
    for (const std::string& a : asPlayerUser(*m_player)) addWord(a);
    // Left unquoted by addWord so that the shell fills in the value. It must come after the env
    // words and before vlc, where env takes it as one more assignment.
    vlc.append(" DISPLAY=\"$DISPLAY\"");
    std::string rcHost = "127.0.0.1:";
    rcHost.append(std::to_string(port));
    for (const std::string& a :
         {std::string("vlc"), std::string("-I"), std::string("oldrc"), std::string("--rc-host"),
          rcHost, std::string("--rc-fake-tty"),
          std::string("--vout=xcb_x11"), std::string("--no-embedded-video"),
          std::string("--no-osd"), std::string("--no-video-title-show"),
          std::string("--aout=dummy"), "--snapshot-path=" + m_folder + "out/snapshots",
          std::string("--snapshot-format=png"), std::string("-vv"),
          "dvd://" + m_folder + "disc" + target})
        addWord(a);
    // xvfb-run's display reaches the unprivileged user through the shell's $DISPLAY.
    m_pid = startGroup({"xvfb-run", "-a", "-s", "-ac -screen 0 1024x768x24", "sh", "-c", vlc},
                       m_folder + "vlc.log");
    // VLC opens the port some time after its start, so the connection is tried for about 10 s,
    // each time with a new socket.
    for (int attempt = 0; attempt < 100 && m_connection < 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            m_connection = s;
        else
            close(s);
    }
    if (m_connection < 0) m_error = "VLC's remote control did not answer:\n" + log();
}

// Asks VLC to quit and gives it about 3 s before the group is killed. The members are destroyed
// after this body, so the player folder is removed only once VLC has been stopped.
VlcRemote::~VlcRemote() {
    if (m_connection >= 0) {
        const char quit[] = "quit\n";
        (void)!write(m_connection, quit, sizeof quit - 1);
        close(m_connection);
    }
    stopGroup(m_pid, 30);
}

// Returns an empty string when there is no connection or the line can't be written whole. The
// first bytes may take up to 1 s to come; after each piece, 150 ms of quiet end the answer.
std::string VlcRemote::command(const std::string& text) {
    std::string reply;
    if (m_connection < 0) return reply;
    const std::string line = text + "\n";
    if (write(m_connection, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return reply;
    // The remote control has no end-of-answer mark: take what comes until it goes quiet.
    int wait = 1000;
    while (true) {
        pollfd fd = {m_connection, POLLIN, 0};
        if (poll(&fd, 1, wait) <= 0) break;
        char buffer[4096];
        const ssize_t n = read(m_connection, buffer, sizeof buffer);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
        wait = 150;
    }
    return reply;
}

int VlcRemote::chapter() {
    const std::string reply = command("chapter");
    const std::string mark = "Currently playing chapter ";
    // The reply can also hold text left from before this command, so the last match is the one
    // that counts.
    const size_t at = reply.rfind(mark);
    if (at == std::string::npos) return -1;
    return std::atoi(reply.c_str() + at + mark.size());
}

// m_snapshots is the number of pictures already returned, so a folder holding more files than that
// has a new one. After about 2 s without one the result is an empty string.
std::string VlcRemote::snapshot() {
    const std::string folder = m_folder + "out/snapshots";
    command("snapshot");
    for (int i = 0; i < 40; ++i) {
        std::error_code ec;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            files.push_back(entry.path().string());
        if (static_cast<int>(files.size()) > m_snapshots) {
            std::sort(files.begin(), files.end());
            ++m_snapshots;
            // VLC names them by the time of day, so the last in order is the new one.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return files.back();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

std::string VlcRemote::log() const { return readFile(m_folder + "vlc.log"); }

// ffmpeg scales the first frame and writes one byte per pixel, row by row: 720 by 576 must give
// 414720 bytes. Any other amount, or a failed run, gives an empty vector.
std::vector<uint8_t> grayPixels(const std::string& picture, int width, int height) {
    ProcessResult result = runProcess(
        {"ffmpeg", "-v", "error", "-i", picture, "-frames:v", "1", "-vf",
         "scale=" + std::to_string(width) + ":" + std::to_string(height), "-pix_fmt", "gray",
         "-f", "rawvideo", "-"});
    if (result.exitStatus != 0 || result.output.size() != size_t(width) * height) return {};
    return std::vector<uint8_t>(result.output.begin(), result.output.end());
}

}  // namespace tavrel::testing
