// The remote display passwords in the settings file: read with their defaults, never
// written by the program, and a value the user put there survives every save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>

#include "settings/user_settings.h"

namespace {

// Initialises wx once for the run and sets the application name before any settings object is
// made.
class Toolkit : public ::testing::Environment {
public:
    void SetUp() override {
        m_init = std::make_unique<wxInitializer>();
        ASSERT_TRUE(m_init->IsOk());
        wxTheApp->SetAppName("chronex-discovery");
    }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};
const auto* const g_toolkit = ::testing::AddGlobalTestEnvironment(new Toolkit);

// Fixture that points HOME at a new temporary directory for each test, so the settings file starts
// out absent and the real home is never touched.
class RemotePasswords : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in the array in place, creates the directory with mode 0700
        // and returns null on failure.
        char tmpl[] = "/tmp/qtn-remote-settings-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_home = tmpl;
        const char* old = std::getenv("HOME");
        // Kept as a string because setenv may invalidate the pointer that getenv returned.
        m_oldHome = old ? old : "";
        setenv("HOME", m_home.c_str(), 1);
    }
    void TearDown() override {
        // Removes the directory together with any settings file the test left in it, before the
        // old HOME comes back.
        wxFileName::Rmdir(m_home, wxPATH_RMDIR_RECURSIVE);
        setenv("HOME", m_oldHome.c_str(), 1);
    }
    std::string Path() const { return m_home + "/.chronex-discovery.conf"; }
    // The temporary stream truncates the file and is flushed and closed at the end of the
    // statement, so the file is complete before the next read.
    void Write(const std::string& text) const { std::ofstream(Path()) << text; }
    std::string Read() const {
        std::ifstream f(Path());
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // F_OK checks only that the file exists, not whether it can be read.
    bool Exists() const { return access(Path().c_str(), F_OK) == 0; }

    std::string m_home, m_oldHome;
};

}  // namespace

TEST_F(RemotePasswords, DefaultsWithoutAFileAndNothingWrittenByReading) {
    const qtn::RemoteDisplayPasswords p = qtn::ReadRemoteDisplayPasswords();
    EXPECT_EQ("plumquartz", p.login);
    EXPECT_EQ("Fjordlux", p.encryption);
    EXPECT_FALSE(Exists()) << "reading the passwords must not create the settings file";
}

TEST_F(RemotePasswords, ValuesFromTheFileAsWritten) {
    // The login value holds '=' and '$', so the line must be split only at its first '='.
    Write("FirstBoot=1\nRemoteDisplayPassword=s3cret=with$dollar\nRemoteDisplayEncryptionPassword=Other Key\n");
    const qtn::RemoteDisplayPasswords p = qtn::ReadRemoteDisplayPasswords();
    EXPECT_EQ("s3cret=with$dollar", p.login) << "taken literally, no variable expansion";
    EXPECT_EQ("Other Key", p.encryption);
    // The settings object reads the same two keys into its members.
    qtnLanstatusUserSettings settings(true);
    EXPECT_EQ("s3cret=with$dollar", settings.m_remoteDisplayPassword);
    EXPECT_EQ("Other Key", settings.m_remoteDisplayEncryptionPassword);
}

TEST_F(RemotePasswords, OnlyOneKeyGivenTheOtherKeepsItsDefault) {
    // The two keys are read on their own, so a missing one falls back to its default.
    Write("RemoteDisplayEncryptionPassword=Solo\n");
    const qtn::RemoteDisplayPasswords p = qtn::ReadRemoteDisplayPasswords();
    EXPECT_EQ("plumquartz", p.login);
    EXPECT_EQ("Solo", p.encryption);
}

TEST_F(RemotePasswords, SavingNeverWritesThemAndKeepsTheUsersValues) {
    { qtnLanstatusUserSettings settings(true); }
    const std::string fresh = Read();
    EXPECT_NE(std::string::npos, fresh.find("FirstBoot=1")) << "the settings were saved";
    EXPECT_EQ(std::string::npos, fresh.find("RemoteDisplay")) << fresh;
    EXPECT_EQ(std::string::npos, fresh.find("plumquartz")) << fresh;
    EXPECT_EQ(std::string::npos, fresh.find("Fjordlux")) << fresh;

    // The user's own values are put in the file before the settings are loaded again.
    Write("FirstBoot=1\nRemoteDisplayPassword=mine\nRemoteDisplayEncryptionPassword=alsomine\n");
    {
        qtnLanstatusUserSettings settings(true);
        // Changing the members does not reach the file either.
        settings.m_remoteDisplayPassword = "changed";
        settings.m_remoteDisplayEncryptionPassword = "changed";
        // An ordinary setting is changed as well, so the check below for LeftDBClick=8 proves the
        // save took place.
        settings.m_leftDoubleClickAction = 8;
    }
    const std::string kept = Read();
    EXPECT_NE(std::string::npos, kept.find("LeftDBClick=8")) << kept;
    // The trailing newline makes the check cover the whole value, not only a prefix of it.
    EXPECT_NE(std::string::npos, kept.find("RemoteDisplayPassword=mine\n")) << kept;
    EXPECT_NE(std::string::npos, kept.find("RemoteDisplayEncryptionPassword=alsomine\n")) << kept;
    EXPECT_EQ(std::string::npos, kept.find("changed")) << kept;
    struct stat st {};
    ASSERT_EQ(0, stat(Path().c_str(), &st));
    // Masking with 0777 drops the file type bits and leaves only the permissions, which must be
    // read and write for the owner alone.
    EXPECT_EQ(0600u, st.st_mode & 0777u) << "a file that holds passwords is the user's alone";
}
