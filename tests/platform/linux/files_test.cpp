// The settings file among the odd things a file system may hold under its name. Every case runs
// in a child process, as an unprivileged user even when the tests run as root (permissions mean
// nothing to root), under an alarm, so that a read that blocks fails the test instead of hanging
// it. The child reads one key and writes it, as a start and a change do, and reports both
// through its exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "platform/front_end.h"
#include "platform/services.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;
constexpr uid_t SOMEONE_ELSE = 65533;
constexpr int NOT_READ = 7; // the fallback: the value the child reports when nothing was read

// A hand-edited value, longer than the one written, so an in-place write must also shorten.
const std::string BEFORE = "[Settings]\nlanguage=1 (mine)\n";
const std::string AFTER = "[Settings]\nlanguage=0\n";

// Who the child runs as, and who owns what a case prepares for it.
uid_t childUid;
gid_t childGid;

bool isRoot() {
    return geteuid() == 0;
}

void own(const fs::path& path, uid_t uid = childUid, gid_t gid = childGid) {
    ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
}

void makeFile(const fs::path& path, const std::string& contents, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << contents;
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    own(path);
}

std::string contentsOf(const fs::path& path, size_t most = 4096) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(most, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(most));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::set<std::string> entriesOf(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Where a link points, or "" for what is no link.
std::string linkTarget(const fs::path& path) {
    std::error_code error;
    return fs::read_symlink(path, error).string();
}

struct stat statusOf(const fs::path& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status;
}

class SettingsFileOnDisk : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/warrens-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The child's user must reach its case folders.
        ASSERT_EQ(chmod(root.c_str(), 0755), 0);
        childUid = isRoot() ? NOBODY : getuid();
        childGid = isRoot() ? NOGROUP : getgid();
    }
    void TearDown() override {
        // Give folders made read-only back their rights, so they can be removed.
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_directory() && !entry.is_symlink()) {
                chmod(entry.path().c_str(), 0700);
            }
        }
        chmod(root.c_str(), 0700);
        fs::remove_all(root);
    }

    // A fresh folder for one case, owned by the child's user.
    fs::path caseFolder(const std::string& name) {
        fs::path folder = root / name;
        fs::create_directory(folder);
        own(folder);
        return folder;
    }

    struct Outcome {
        bool ended = false;
        std::string failure; // how the child failed, when it did
        int value = 0;
        bool written = false;
    };

    // Reads "language" and writes it as 0 in a child run in `folder` as the child's user, or as
    // root when `asRoot`.
    static Outcome runChild(const fs::path& folder, bool asRoot, bool write = true) {
        pid_t pid = fork();
        if (pid == 0) {
            alarm(10);
            umask(022);
            if (isRoot() && !asRoot &&
                (setgroups(0, nullptr) != 0 || setresgid(childGid, childGid, childGid) != 0 ||
                 setresuid(childUid, childUid, childUid) != 0)) {
                _exit(120);
            }
            if (chdir(folder.c_str()) != 0) {
                _exit(121);
            }
            int value = readProfileInt("./warrens.ini", "Settings", "language", NOT_READ);
            bool written =
                write && writeProfileString("./warrens.ini", "Settings", "language", "0");
            _exit(value * 2 + (written ? 1 : 0));
        }
        Outcome outcome;
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) {
            outcome.failure = "no child";
        } else if (WIFSIGNALED(status)) {
            outcome.failure = WTERMSIG(status) == SIGALRM
                                  ? "hung: no end within 10 s"
                                  : "ended by signal " + std::to_string(WTERMSIG(status));
        } else if (WEXITSTATUS(status) >= 120) {
            outcome.failure = "could not set up, status " + std::to_string(WEXITSTATUS(status));
        } else {
            outcome.ended = true;
            outcome.value = WEXITSTATUS(status) / 2;
            outcome.written = WEXITSTATUS(status) % 2 == 1;
        }
        return outcome;
    }

    fs::path root;
};

struct FileCase {
    const char* name;
    std::function<void(const fs::path&)> prepare; // in the case's folder
    int value;                                    // read by the child, NOT_READ for none
    bool written;                                 // the write's result
    std::function<void(const fs::path&)> check;   // the folder afterwards
};

void expectUntouched(const fs::path& folder) {
    EXPECT_EQ(contentsOf(folder / "warrens.ini"), BEFORE);
    EXPECT_EQ(entriesOf(folder), std::set<std::string>{"warrens.ini"});
}

void expectWritten(const fs::path& folder) {
    EXPECT_EQ(contentsOf(folder / "warrens.ini"), AFTER);
    EXPECT_EQ(entriesOf(folder), std::set<std::string>{"warrens.ini"});
}

// A file of `size` bytes that begins with BEFORE, the rest a hole.
void makeSparse(const fs::path& path, off_t size) {
    makeFile(path, BEFORE);
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

const off_t LIMIT = static_cast<off_t>(LARGEST_READABLE_FILE);

const FileCase UNPRIVILEGED_CASES[] = {
    {"read-only file in a writable folder",
     [](const fs::path& f) { makeFile(f / "warrens.ini", BEFORE, 0444); }, 1, false,
     [](const fs::path& f) {
         expectUntouched(f);
         EXPECT_EQ(statusOf(f / "warrens.ini").st_mode & 07777, 0444u);
     }},
    {"write-only file", [](const fs::path& f) { makeFile(f / "warrens.ini", BEFORE, 0200); },
     NOT_READ, false,
     [](const fs::path& f) {
         EXPECT_EQ(statusOf(f / "warrens.ini").st_mode & 07777, 0200u);
         // Only root reads it as it is; its owner must be given the right first.
         ASSERT_EQ(chmod((f / "warrens.ini").c_str(), 0600), 0);
         expectUntouched(f);
     }},
    {"writable file in a read-only folder",
     [](const fs::path& f) {
         makeFile(f / "warrens.ini", BEFORE, 0640);
         chmod(f.c_str(), 0555);
     },
     1, true,
     [](const fs::path& f) {
         expectWritten(f);
         EXPECT_EQ(statusOf(f / "warrens.ini").st_mode & 07777, 0640u);
     }},
    {"writable file in a folder that may be searched and written but not listed",
     [](const fs::path& f) {
         makeFile(f / "warrens.ini", BEFORE, 0640);
         chmod(f.c_str(), 0311);
     },
     1, true,
     [](const fs::path& f) {
         ASSERT_EQ(chmod(f.c_str(), 0755), 0);
         expectWritten(f);
         EXPECT_EQ(statusOf(f / "warrens.ini").st_mode & 07777, 0640u);
     }},
    {"no file in a folder that may be searched and written but not listed",
     [](const fs::path& f) { chmod(f.c_str(), 0311); }, NOT_READ, true,
     [](const fs::path& f) {
         ASSERT_EQ(chmod(f.c_str(), 0755), 0);
         expectWritten(f);
     }},
    {"no file in a read-only folder", [](const fs::path& f) { chmod(f.c_str(), 0555); }, NOT_READ,
     false, [](const fs::path& f) { EXPECT_TRUE(entriesOf(f).empty()); }},
    {"no file", [](const fs::path&) {}, NOT_READ, true,
     [](const fs::path& f) {
         expectWritten(f);
         struct stat made = statusOf(f / "warrens.ini");
         EXPECT_EQ(made.st_mode & 07777, 0644u) << "the umask's mode";
         EXPECT_EQ(made.st_uid, childUid);
     }},
    {"hard-linked file",
     [](const fs::path& f) {
         makeFile(f / "warrens.ini", BEFORE);
         fs::create_hard_link(f / "warrens.ini", f / "other.ini");
     },
     1, true,
     [](const fs::path& f) {
         EXPECT_EQ(contentsOf(f / "warrens.ini"), AFTER);
         EXPECT_EQ(contentsOf(f / "other.ini"), AFTER);
         EXPECT_EQ(statusOf(f / "warrens.ini").st_ino, statusOf(f / "other.ini").st_ino);
         EXPECT_EQ(statusOf(f / "warrens.ini").st_nlink, 2u);
         EXPECT_EQ(entriesOf(f), (std::set<std::string>{"other.ini", "warrens.ini"}));
     }},
    {"link to a file",
     [](const fs::path& f) {
         makeFile(f / "real.ini", BEFORE);
         fs::create_symlink("real.ini", f / "warrens.ini");
         own(f / "warrens.ini");
     },
     1, true,
     [](const fs::path& f) {
         EXPECT_EQ(linkTarget(f / "warrens.ini"), "real.ini");
         EXPECT_EQ(contentsOf(f / "real.ini"), AFTER);
         EXPECT_EQ(entriesOf(f), (std::set<std::string>{"real.ini", "warrens.ini"}));
     }},
    {"link to nothing",
     [](const fs::path& f) {
         fs::create_symlink("missing.ini", f / "warrens.ini");
         own(f / "warrens.ini");
     },
     NOT_READ, false,
     [](const fs::path& f) {
         EXPECT_EQ(linkTarget(f / "warrens.ini"), "missing.ini");
         EXPECT_EQ(entriesOf(f), std::set<std::string>{"warrens.ini"});
     }},
    {"link to /dev/zero",
     [](const fs::path& f) {
         fs::create_symlink("/dev/zero", f / "warrens.ini");
         own(f / "warrens.ini");
     },
     NOT_READ, false,
     [](const fs::path& f) {
         EXPECT_EQ(linkTarget(f / "warrens.ini"), "/dev/zero");
         EXPECT_TRUE(fs::is_character_file("/dev/zero"));
         EXPECT_EQ(entriesOf(f), std::set<std::string>{"warrens.ini"});
     }},
    {"named pipe",
     [](const fs::path& f) {
         ASSERT_EQ(mkfifo((f / "warrens.ini").c_str(), 0644), 0);
         own(f / "warrens.ini");
     },
     NOT_READ, false,
     [](const fs::path& f) {
         EXPECT_TRUE(fs::is_fifo(fs::symlink_status(f / "warrens.ini")));
         EXPECT_EQ(entriesOf(f), std::set<std::string>{"warrens.ini"});
     }},
    {"folder",
     [](const fs::path& f) {
         fs::create_directory(f / "warrens.ini");
         own(f / "warrens.ini");
     },
     NOT_READ, false,
     [](const fs::path& f) {
         EXPECT_TRUE(fs::is_directory(fs::symlink_status(f / "warrens.ini")));
         EXPECT_EQ(entriesOf(f), std::set<std::string>{"warrens.ini"});
     }},
    {"file of the largest size read",
     [](const fs::path& f) { makeSparse(f / "warrens.ini", LIMIT); }, 1, true,
     [](const fs::path& f) {
         EXPECT_EQ(contentsOf(f / "warrens.ini", AFTER.size()), AFTER);
         EXPECT_EQ(statusOf(f / "warrens.ini").st_size,
                   LIMIT - static_cast<off_t>(BEFORE.size() - AFTER.size()));
     }},
    {"file one byte larger", [](const fs::path& f) { makeSparse(f / "warrens.ini", LIMIT + 1); },
     NOT_READ, false,
     [](const fs::path& f) {
         EXPECT_EQ(contentsOf(f / "warrens.ini", BEFORE.size()), BEFORE);
         EXPECT_EQ(statusOf(f / "warrens.ini").st_size, LIMIT + 1);
         EXPECT_EQ(entriesOf(f), std::set<std::string>{"warrens.ini"});
     }},
    {"file of 500 MB", [](const fs::path& f) { makeSparse(f / "warrens.ini", off_t{500} << 20); },
     NOT_READ, false,
     [](const fs::path& f) {
         EXPECT_EQ(contentsOf(f / "warrens.ini", BEFORE.size()), BEFORE);
         EXPECT_EQ(statusOf(f / "warrens.ini").st_size, off_t{500} << 20);
     }},
};

TEST_F(SettingsFileOnDisk, OnlyARegularFileOfASaneSizeIsReadAndOnlyAWritableOneWritten) {
    for (size_t i = 0; i < std::size(UNPRIVILEGED_CASES); ++i) {
        const FileCase& c = UNPRIVILEGED_CASES[i];
        SCOPED_TRACE(c.name);
        fs::path folder = caseFolder("case" + std::to_string(i));
        c.prepare(folder);
        auto outcome = runChild(folder, false);
        if (!outcome.ended) {
            ADD_FAILURE() << outcome.failure;
            continue;
        }
        EXPECT_EQ(outcome.value, c.value);
        EXPECT_EQ(outcome.written, c.written);
        c.check(folder);
    }
}

TEST_F(SettingsFileOnDisk, AnotherUsersFileKeepsItsOwnerGroupAndMode) {
    if (!isRoot()) {
        GTEST_SKIP() << "making files of other users takes root";
    }
    const struct {
        const char* name;
        bool asRoot;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    } cases[] = {
        // Root may hand the new file over to its owner.
        {"root writes it", true, SOMEONE_ELSE, SOMEONE_ELSE, 0640},
        // A member of the file's group may write it but not give it away: written in place.
        {"a member of its group writes it", false, SOMEONE_ELSE, NOGROUP, 0664},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = caseFolder(c.name);
        makeFile(folder / "warrens.ini", BEFORE, c.mode);
        own(folder / "warrens.ini", c.uid, c.gid);
        auto outcome = runChild(folder, c.asRoot);
        ASSERT_TRUE(outcome.ended) << outcome.failure;
        EXPECT_EQ(outcome.value, 1);
        EXPECT_TRUE(outcome.written);
        expectWritten(folder);
        struct stat after = statusOf(folder / "warrens.ini");
        EXPECT_EQ(after.st_uid, c.uid);
        EXPECT_EQ(after.st_gid, c.gid);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
    }
}

// Gives the file the name a temporary file of its inode bears, or one that is off by `skew`.
std::string nameForInode(const fs::path& file, long skew = 0, const char* head = ".warrens.ini.") {
    fs::path named =
        file.parent_path() / (head + std::to_string(statusOf(file).st_ino + skew) + ".tmp");
    fs::rename(file, named);
    return named.filename().string();
}

TEST_F(SettingsFileOnDisk, AStartClearsOnlyTheTemporaryFilesAKilledWriteLeft) {
    fs::path folder = caseFolder("leftovers");
    makeFile(folder / "warrens.ini", BEFORE);
    auto made = [&](const char* name, mode_t mode = 0644) {
        makeFile(folder / name, AFTER, mode);
        return folder / name;
    };
    // Leftovers: ours, regular, with one name, the name that of their own inode.
    std::set<std::string> removed = {nameForInode(made("a")), nameForInode(made("b", 0444))};
    // Each short of a leftover in one way only. The wrong inode far off the right one: a file
    // made later may well have the next.
    constexpr long FAR_OFF = 1'000'000;
    std::set<std::string> kept = {// The name the game once used, which players use too.
                                  ".warrens.ini.backup",
                                  ".warrens.ini.Ab12Cd",
                                  "warrens.ini.tmp",
                                  ".warrens.ini.tmp",
                                  nameForInode(made("c"), FAR_OFF),
                                  nameForInode(made("d"), 0, ".other.ini."),
                                  nameForInode(made("e"), 0, "warrens.ini."),
                                  nameForInode(made("f"), 0, ".warrens.ini.0"),
                                  nameForInode(made("g"), 0, ".warrens.ini.+"),
                                  nameForInode(made("h"), 0, ".WARRENS.INI.")};
    made(".warrens.ini.backup", 0444);
    made(".warrens.ini.Ab12Cd");
    made("warrens.ini.tmp");
    made(".warrens.ini.tmp");
    // A second name for a file of the pattern: the player's link, which must not lose it.
    std::string linked = nameForInode(made("i"));
    fs::create_hard_link(folder / linked, folder / "linked copy");
    kept.insert({linked, "linked copy"});
    // A link named for its target's inode, and a folder for its own: neither they nor what the
    // link leads to.
    makeFile(folder / "victim", AFTER);
    std::string link =
        ".warrens.ini." + std::to_string(statusOf(folder / "victim").st_ino) + ".tmp";
    fs::create_symlink("victim", folder / link);
    own(folder / link);
    fs::create_directory(folder / "dir");
    own(folder / "dir");
    kept.insert({"victim", link, nameForInode(folder / "dir")});
    if (isRoot()) {
        // Nor another user's file, though the folder would let us remove it.
        fs::path others = made("j");
        own(others, SOMEONE_ELSE, SOMEONE_ELSE);
        kept.insert(nameForInode(others));
    }
    for (const std::string& name : removed) {
        ASSERT_TRUE(fs::exists(folder / name)) << name;
    }

    auto outcome = runChild(folder, false, false);
    ASSERT_TRUE(outcome.ended) << outcome.failure;
    EXPECT_EQ(outcome.value, 1);
    kept.insert("warrens.ini");
    EXPECT_EQ(entriesOf(folder), kept);
    EXPECT_EQ(contentsOf(folder / "victim"), AFTER);
    EXPECT_EQ(contentsOf(folder / "warrens.ini"), BEFORE);
}

} // namespace
