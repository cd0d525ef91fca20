// scripts/setup.sh as a fresh machine meets it: missing packages are installed with the
// non-interactive front end (which must survive sudo), nothing it prints reaches standard
// output, and a user who is neither root nor has sudo is told the one line to run as root.
//
// The script runs under bash with a PATH of stubs only: `id` gives the user, `dpkg-query` says
// every package is missing (or installed), `apt-get` and `cmake` record their calls and print
// to their standard output, and `sudo` resets the environment as the real one does.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/store/file_io.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct Machine {
    bool root = true;
    bool sudo = false;
    bool installed = false;  // every package already there
    bool aptFails = false;
};

struct ScriptRun {
    int code = -1;
    std::string out;
    std::string err;
    std::string calls;  // one line per apt-get or cmake call, with the front end it saw
};

class SetupScriptTest : public ::testing::Test {
  protected:
    void Stub(const std::string& name, const std::string& body) {
        const std::string path = data.File("bin/" + name);
        ASSERT_TRUE(platform::WriteFileAtomic(path, "#!/bin/sh\n" + body));
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }

    // Sources the script and runs `command` (a function of it) on the given machine.
    ScriptRun RunScript(const Machine& machine, const std::string& command) {
        fs::create_directories(data.File("bin"));
        const std::string log = data.File("calls.log");
        Stub("id", std::string("echo ") + (machine.root ? "0" : "1000") + "\n");
        Stub("dpkg-query", machine.installed ? "echo 'install ok installed'\n" : "exit 1\n");
        Stub("grep", "exec /bin/grep \"$@\"\n");
        Stub("env", "exec /usr/bin/env \"$@\"\n");
        Stub("apt-get", "echo \"apt-get $* [${DEBIAN_FRONTEND:-interactive}]\" >> '" + log +
                            "'\necho 'Reading package lists...'\n" +
                            (machine.aptFails ? "exit 100\n" : ""));
        Stub("cmake", "echo \"cmake $*\" >> '" + log + "'\necho '-- Configuring done'\n");
        if (machine.sudo)
            Stub("sudo",
                 "echo sudo >> '" + log + "'\nexec /usr/bin/env -i PATH=\"$PATH\" \"$@\"\n");

        const fs::path script =
            fs::path(VELUNOR_FIXTURE_DIR).parent_path().parent_path() / "scripts" / "setup.sh";
        const std::string shell = "PATH='" + data.File("bin") + "' VELUNOR_ROOT=/nonexistent " +
                                  "/bin/bash -c 'source \"$0\" && " + command + "' '" +
                                  script.string() + "' >'" + data.File("out") + "' 2>'" +
                                  data.File("err") + "'";
        ScriptRun run;
        const int status = std::system(shell.c_str());
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = platform::ReadFileText(data.File("out")).value_or("?");
        run.err = platform::ReadFileText(data.File("err")).value_or("?");
        run.calls = platform::ReadFileText(log).value_or("");
        return run;
    }

    testing_support::TempDataFolder data;
};

TEST_F(SetupScriptTest, InstallsNonInteractivelyAsRootAndThroughSudo) {
    const struct {
        const char* what;
        Machine machine;
        const char* calls;
    } cases[] = {
        {"root",
         {.root = true},
         "apt-get update -q [noninteractive]\n"
         "apt-get install -y -q --no-install-recommends g++ cmake"},
        {"a user with sudo",
         {.root = false, .sudo = true},
         "sudo\napt-get update -q [noninteractive]\n"
         "sudo\napt-get install -y -q --no-install-recommends g++ cmake"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(data.File("calls.log"));
        ScriptRun run = RunScript(c.machine, "velunor_install_packages");
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.calls.rfind(c.calls, 0), 0u) << run.calls;
        EXPECT_EQ(run.out, "") << "set-up output belongs on standard error";
        EXPECT_NE(run.err.find("Reading package lists..."), std::string::npos) << run.err;
    }
}

TEST_F(SetupScriptTest, WithoutRootOrSudoPrintsTheLineToRunAsRootAndStops) {
    const struct {
        const char* what;
        Machine machine;
        bool apt;  // apt-get was tried
    } cases[] = {
        {"no sudo", {.root = false, .sudo = false}, false},
        {"apt-get fails", {.root = true, .aptFails = true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(data.File("calls.log"));
        ScriptRun run = RunScript(c.machine, "velunor_install_packages; echo carried on");
        EXPECT_NE(run.code, 0);
        EXPECT_EQ(run.out, "") << "the script must stop";
        EXPECT_EQ(run.calls.find("apt-get") != std::string::npos, c.apt) << run.calls;
        EXPECT_NE(run.err.find("\n  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get "
                               "install -y -q --no-install-recommends g++ cmake ninja-build"),
                  std::string::npos)
            << run.err;
    }
}

TEST_F(SetupScriptTest, NothingMissingInstallsNothingAndTheBuildPrintsToStandardError) {
    ScriptRun run = RunScript({.root = false, .installed = true},
                              "velunor_install_packages && velunor_build build -DX=1");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.calls, "cmake -S /nonexistent -B build -G Ninja -DX=1\ncmake --build build\n");
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("-- Configuring done"), std::string::npos) << run.err;
}

}  // namespace
