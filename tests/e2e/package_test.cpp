// The Debian package, built with cpack from this build tree: what it declares and holds, and
// the game it installs. The machine's own system is never touched (a developer's installed
// copy stays as it is): the package is unpacked into a throw-away root, and apt only simulates
// installing it, which shows that every dependency it names can be met here.
#include "board_view.h"
#include "harness.h"
#include "platform/image_codec.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const std::string APP_ID = WARRENS_APP_ID;

struct Ran {
    int status = -1; // the exit code; -1 when the program could not run or was killed
    std::string output;
    std::string errors;
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program directly, without a shell, in `directory` with `environment` added.
Ran run(const std::vector<std::string>& argv, const fs::path& directory = {},
        const std::map<std::string, std::string>& environment = {}) {
    char pattern[] = "/tmp/warrens-run-XXXXXX";
    if (!mkdtemp(pattern)) {
        return {};
    }
    const fs::path scratch = pattern;
    const fs::path output = scratch / "out";
    const fs::path errors = scratch / "err";
    Launch launch;
    launch.argv = argv;
    for (const auto& [name, value] : environment) {
        launch.environment[name] = value;
    }
    launch.output = output;
    launch.errors = errors;
    launch.workDir = directory;
    const pid_t pid = startProgram(launch);
    Ran ran;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        ran.status = WEXITSTATUS(status);
    }
    ran.output = readAll(output);
    ran.errors = readAll(errors);
    fs::remove_all(scratch);
    return ran;
}

std::string describe(const std::vector<std::string>& argv, const Ran& ran) {
    std::string text;
    for (const std::string& arg : argv) {
        text += arg + " ";
    }
    return text + "exited " + std::to_string(ran.status) + "\n" + ran.output + ran.errors;
}

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

struct ScratchDir {
    ScratchDir() {
        char pattern[] = "/tmp/warrens-package-XXXXXX";
        if (mkdtemp(pattern)) {
            path = pattern;
        }
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The package built into `into`; empty, with the reason in `why`, when cpack fails.
fs::path buildPackage(const fs::path& into, std::string& why) {
    const std::vector<std::string> argv = {WARRENS_CPACK,
                                           "-G",
                                           "DEB",
                                           "-B",
                                           into.string(),
                                           "--config",
                                           std::string(WARRENS_BUILD_DIR) + "/CPackConfig.cmake"};
    const Ran ran = run(argv, WARRENS_BUILD_DIR);
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(into)) {
        if (entry.path().extension() == ".deb") {
            found.push_back(entry.path());
        }
    }
    if (ran.status != 0 || found.size() != 1) {
        why = describe(argv, ran);
        return {};
    }
    return found[0];
}

// A gzip file's contents; empty when it cannot be read.
std::string readGzip(const fs::path& path) {
    std::string text;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        return text;
    }
    char buffer[4096];
    int got = 0;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0) {
        text.append(buffer, got);
    }
    gzclose(file);
    return got < 0 ? std::string() : text;
}

std::string controlField(const fs::path& package, const std::string& field) {
    return trimmed(run({"dpkg-deb", "-f", package.string(), field}).output);
}

// "a (>= 1), b | c" -> {a, b, c}
std::set<std::string> dependencyNames(const std::string& depends) {
    std::set<std::string> names;
    std::string name;
    bool inName = true;
    for (char c : depends + ",") {
        if (c == ',' || c == '|') {
            if (!name.empty()) {
                names.insert(name);
            }
            name.clear();
            inName = true;
        } else if (c == ' ' || c == '(' || c == ':') {
            inName = name.empty();
        } else if (inName) {
            name.push_back(c);
        }
    }
    return names;
}

bool installedOnMachine(const std::string& package) {
    return run({"dpkg-query", "-W", "-f=${db:Status-Status}", package}).output == "installed";
}

// Key=value lines of the [Desktop Entry] group.
std::map<std::string, std::string> desktopEntry(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(readAll(path));
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos && line[0] != '#' && line[0] != '[') {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

// The text between the first `open` and the `close` after it.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const auto start = text.find(open);
    if (start == std::string::npos) {
        return {};
    }
    const auto end = text.find(close, start + open.size());
    return end == std::string::npos ? std::string()
                                    : text.substr(start + open.size(), end - start - open.size());
}

// A picture file of the build's, read by the program's own codec; an empty picture where it
// cannot be read.
RgbaPicture readPicture(const fs::path& path,
                        bool (*decode)(std::span<const std::byte>, RgbaPicture&)) {
    const std::string data = readAll(path);
    RgbaPicture picture;
    decode(std::as_bytes(std::span(data)), picture);
    return picture;
}

// The package unpacked into a private root, after apt has shown that it could install it.
struct Installation {
    fs::path root;
    std::string failure;

    Installation(const fs::path& package, const fs::path& scratch) {
        const std::vector<std::string> simulate = {
            "apt-get",       "install", "--simulate", "--yes", "--no-install-recommends",
            package.string()};
        const Ran simulated = run(simulate, {}, {{"DEBIAN_FRONTEND", "noninteractive"}});
        // apt names the package it would set up, or says the same one is installed already.
        if (simulated.status != 0 ||
            (simulated.output.find("Inst warrens ") == std::string::npos &&
             simulated.output.find("warrens is already the newest version") == std::string::npos)) {
            failure = describe(simulate, simulated);
            return;
        }
        root = scratch / "root";
        const std::vector<std::string> unpack = {"dpkg-deb", "-x", package.string(), root.string()};
        const Ran unpacked = run(unpack);
        if (unpacked.status != 0) {
            failure = describe(unpack, unpacked);
        }
    }

    fs::path operator/(const std::string& path) const { return root / path; }
};

std::string windowClass(Display* display, Window window) {
    XClassHint hint{};
    std::string name;
    if (XGetClassHint(display, window, &hint)) {
        name = hint.res_class ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return name;
}

} // namespace

TEST(Package, DeclaresItselfAndHoldsTheGameWithItsDesktopFiles) {
    ScratchDir scratch;
    std::string why;
    const fs::path package = buildPackage(scratch.path, why);
    ASSERT_FALSE(package.empty()) << why;

    const std::string architecture = trimmed(run({"dpkg", "--print-architecture"}).output);
    const std::pair<const char*, std::string> fields[] = {
        {"Package", "warrens"},
        {"Version", WARRENS_VERSION},
        {"Section", "games"},
        {"Architecture", architecture},
    };
    for (const auto& [field, want] : fields) {
        EXPECT_EQ(controlField(package, field), want) << field;
    }
    EXPECT_FALSE(controlField(package, "Maintainer").empty());
    const std::string description = controlField(package, "Description");
    EXPECT_NE(description.find('\n'), std::string::npos)
        << "no long description under the summary: " << description;

    // What the game loads at run time, each by the name of the Debian package that holds it;
    // every name given must also be a real package, which this machine has installed.
    const std::set<std::string> depends = dependencyNames(controlField(package, "Depends"));
    for (const char* needed : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libsdl2-ttf-2.0-0",
                               "libfontconfig1", "fontconfig", "fonts-arphic-ukai"}) {
        EXPECT_TRUE(depends.contains(needed)) << needed;
    }
    // The README's account of the package names every one of them.
    const std::string readme =
        between(readAll(WARRENS_README), "## Installing the package", "\n## ");
    ASSERT_FALSE(readme.empty());
    for (const std::string& name : depends) {
        EXPECT_TRUE(installedOnMachine(name)) << "not an installed package here: " << name;
        EXPECT_NE(readme.find('`' + name + '`'), std::string::npos)
            << "the README does not name the dependency " << name;
    }

    // Every file and directory root's, under /usr, and these among them.
    std::set<std::string> files;
    std::istringstream listing(run({"dpkg-deb", "-c", package.string()}).output);
    std::string mode, owner, size, date, time, path;
    while (listing >> mode >> owner >> size >> date >> time >> path) {
        EXPECT_EQ(owner, "root/root") << path;
        EXPECT_EQ(path.rfind("./usr/", 0), 0u) << path;
        files.insert(path + " " + mode);
    }
    std::vector<std::string> wanted = {
        "./usr/games/warrens -rwxr-xr-x",
        "./usr/share/applications/" + APP_ID + ".desktop -rw-r--r--",
        "./usr/share/metainfo/" + APP_ID + ".metainfo.xml -rw-r--r--",
        "./usr/share/man/man6/warrens.6.gz -rw-r--r--",
        "./usr/share/doc/warrens/copyright -rw-r--r--",
        "./usr/share/doc/warrens/changelog.gz -rw-r--r--",
    };
    for (const char* size : {"16", "32", "48", "64", "128", "256"}) {
        wanted.push_back(std::string("./usr/share/icons/hicolor/") + size + "x" + size + "/apps/" +
                         APP_ID + ".png -rw-r--r--");
    }
    for (const std::string& file : wanted) {
        EXPECT_TRUE(files.contains(file)) << file;
    }
}

// Debian's own checker, errors, warnings and notes alike; it reads the hardening flags, the
// sections left in the program, the contacts, the description's lines and the changelog.
TEST(Package, PassesLintianWithoutAnyRemark) {
    ScratchDir scratch;
    std::string why;
    const fs::path package = buildPackage(scratch.path, why);
    ASSERT_FALSE(package.empty()) << why;
    const std::vector<std::string> argv = {"lintian", "--display-info", "--fail-on",
                                           "error,warning,info", package.string()};
    // Its own scratch files go with ours.
    const Ran ran = run(argv, {}, {{"TMPDIR", scratch.path.string()}});
    EXPECT_EQ(ran.status, 0) << describe(argv, ran);
    EXPECT_EQ(ran.output, "") << describe(argv, ran);
}

// The changelog's newest entry is this version, in Debian's format, signed by the maintainer
// the package names: lintian checks the format but not that it is the package's own entry.
TEST(Package, ChangelogOpensWithThisVersionSignedByItsMaintainer) {
    ScratchDir scratch;
    std::string why;
    const fs::path package = buildPackage(scratch.path, why);
    ASSERT_FALSE(package.empty()) << why;
    const fs::path root = scratch.path / "root";
    ASSERT_EQ(run({"dpkg-deb", "-x", package.string(), root.string()}).status, 0);
    const std::string changelog = readGzip(root / "usr/share/doc/warrens/changelog.gz");
    ASSERT_FALSE(changelog.empty());

    const std::string firstLine = changelog.substr(0, changelog.find('\n'));
    EXPECT_EQ(firstLine.rfind("warrens (" + std::string(WARRENS_VERSION) + ") ", 0), 0u)
        << firstLine;
    const std::string maintainer = controlField(package, "Maintainer");
    EXPECT_NE(maintainer.find(" <"), std::string::npos) << "not 'name <address>': " << maintainer;
    // The first entry's trailer: " -- name <address>  date".
    EXPECT_EQ(between(changelog, "\n -- ", ">"), maintainer.substr(0, maintainer.size() - 1));
}

// Each icon is the figure enlarged by a whole factor (or every second pixel of it at 16),
// centred, on transparency where the figure has its white ground.
TEST(Package, IconsAreThePlayerFigureScaledWithoutBlur) {
    ScratchDir scratch;
    std::string why;
    const fs::path package = buildPackage(scratch.path, why);
    ASSERT_FALSE(package.empty()) << why;
    const fs::path root = scratch.path / "root";
    ASSERT_EQ(run({"dpkg-deb", "-x", package.string(), root.string()}).status, 0);

    const RgbaPicture figure = readPicture(WARRENS_FIGURE_FILE, decodeBmp);
    ASSERT_EQ(figure.width, 26);
    ASSERT_EQ(figure.height, 26);
    struct Case {
        int size;
        int grow;   // icon pixels per figure pixel
        int shrink; // figure pixels per icon pixel
    };
    for (const Case& c : {Case{16, 1, 2}, Case{32, 1, 1}, Case{48, 1, 1}, Case{64, 2, 1},
                          Case{128, 4, 1}, Case{256, 9, 1}}) {
        SCOPED_TRACE(c.size);
        const std::string size = std::to_string(c.size);
        const RgbaPicture icon = readPicture(
            root / ("usr/share/icons/hicolor/" + size + "x" + size + "/apps/" + APP_ID + ".png"),
            decodePng);
        ASSERT_EQ(icon.width, c.size);
        ASSERT_EQ(icon.height, c.size);
        const int drawn = figure.width / c.shrink * c.grow;
        const int margin = (c.size - drawn) / 2;
        int mismatches = 0;
        for (int y = 0; y < c.size; ++y) {
            for (int x = 0; x < c.size; ++x) {
                const int fx = (x - margin) / c.grow * c.shrink + c.shrink / 2;
                const int fy = (y - margin) / c.grow * c.shrink + c.shrink / 2;
                const bool inside =
                    x >= margin && y >= margin && x < margin + drawn && y < margin + drawn;
                std::uint32_t want = 0; // transparent black
                if (inside && figure.pixels[fy * figure.width + fx] != 0xFFFFFFFFu) {
                    want = figure.pixels[fy * figure.width + fx];
                }
                mismatches += icon.pixels[y * c.size + x] != want;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(InstalledPackage, PassesTheValidatorsAndStartsToItsMenu) {
    ScratchDir scratch;
    std::string why;
    const fs::path package = buildPackage(scratch.path, why);
    ASSERT_FALSE(package.empty()) << why;
    Installation installed(package, scratch.path);
    ASSERT_EQ(installed.failure, "");

    const fs::path desktopFile = installed / ("usr/share/applications/" + APP_ID + ".desktop");
    const fs::path metainfoFile = installed / ("usr/share/metainfo/" + APP_ID + ".metainfo.xml");
    const fs::path manPage = installed / "usr/share/man/man6/warrens.6.gz";
    const fs::path binary = installed / "usr/games/warrens";

    // Validators: silent and successful, warnings included.
    const std::vector<std::vector<std::string>> validators = {
        {"desktop-file-validate", desktopFile.string()},
        {"appstreamcli", "validate", "--no-net", "--no-color", metainfoFile.string()},
        {"man", "--warnings", "-E", "UTF-8", "-l", manPage.string()},
    };
    for (const auto& argv : validators) {
        const Ran ran = run(argv, {}, {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}});
        EXPECT_EQ(ran.status, 0) << describe(argv, ran);
        EXPECT_EQ(ran.errors, "") << describe(argv, ran);
        if (argv[0] == "desktop-file-validate") {
            EXPECT_EQ(ran.output, "") << describe(argv, ran);
        }
        if (argv[0] == "man") {
            EXPECT_EQ(ran.output.rfind("WARRENS(6)", 0), 0u) << ran.output;
        }
    }

    // The pieces name one another: the menu starts the installed program (found in the games'
    // directory that Debian puts on every user's PATH) and finds the icon,
    // the software centre finds the menu entry and the program, and the versions agree.
    std::map<std::string, std::string> entry = desktopEntry(desktopFile);
    EXPECT_EQ(access((installed / ("usr/games/" + entry["Exec"])).c_str(), X_OK), 0)
        << "Exec=" << entry["Exec"];
    for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
        EXPECT_TRUE(fs::exists(installed / ("usr/share/icons/hicolor/" + std::string(size) +
                                            "/apps/" + entry["Icon"] + ".png")))
            << "Icon=" << entry["Icon"] << " at " << size;
    }
    const std::string metainfo = readAll(metainfoFile);
    EXPECT_EQ(between(metainfo, "<launchable type=\"desktop-id\">", "</launchable>"),
              desktopFile.filename().string());
    EXPECT_EQ(between(metainfo, "<binary>", "</binary>"), entry["Exec"]);
    EXPECT_EQ(between(metainfo, "<release version=\"", "\""), WARRENS_VERSION);

    // Without a display, the line the game writes is the one the man page and the README
    // quote. An empty variable counts as unset.
    {
        const std::vector<std::string> argv = {binary.string()};
        const Ran ran = run(argv, scratch.path,
                            {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
        EXPECT_EQ(ran.status, 1) << describe(argv, ran);
        const std::string opening = "warrens: cannot open the game window: ";
        ASSERT_EQ(ran.errors.rfind(opening, 0), 0u) << describe(argv, ran);
        ASSERT_EQ(ran.errors.find('\n'), ran.errors.size() - 1) << describe(argv, ran);
        const std::string cause =
            ran.errors.substr(opening.size(), ran.errors.size() - 1 - opening.size());
        const std::string page = readGzip(manPage);
        EXPECT_NE(page.find('"' + trimmed(opening) + '"'), std::string::npos) << page;
        EXPECT_NE(page.find('"' + cause + '"'), std::string::npos) << cause << "\n" << page;
        EXPECT_NE(readAll(WARRENS_README).find('`' + opening + cause + '`'), std::string::npos)
            << cause;
    }

    // The installed game on a first run: a white screen, the blue box beside the first row.
    {
        GameOptions options;
        options.binary = binary;
        Session session(options);
        ASSERT_NE(session.window, NO_WINDOW) << session.game.standardError();
        EXPECT_TRUE(session.waitFor(boxInside(500, 1), MENU_BLUE)) << session.game.standardError();
        const Picture screen = session.grab();
        for (const Rect& white : {Rect{500, 70, 21, 1}, Rect{500, 90, 21, 1}, Rect{500, 70, 1, 21},
                                  Rect{520, 70, 1, 21}, Rect{1200, 700, 200, 120}}) {
            EXPECT_TRUE(screen.all(white, WHITE)) << white.x << "," << white.y;
        }
        EXPECT_EQ(windowClass(session.x(), session.window), entry["StartupWMClass"])
            << "the desktop could not tie the window to its menu entry";
        session.tap(XK_Escape);
        const auto status = session.game.waitExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->exited && status->code == 0) << session.game.standardError();
    }
}
