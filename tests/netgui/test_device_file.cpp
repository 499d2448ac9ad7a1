// The device file across runs of the main window. Reading it probes every stored device,
// so these tests run inside the namespace, against the simulator.
#include "tests/netgui/netgui_support.h"

#include <dirent.h>
#include <sys/stat.h>

using namespace qtntest;
using V = std::vector<std::string>;

namespace {

// The settings text for every OpenFrame here, with both socket timeouts set to 1.
const std::string SETTINGS = "InitialSearch=0\nLeftDBClick=3\nFindServicesSocketTimeout=1\nFindProtocolsSocketTimeout=1\n";

// One character holding the body's length, then the body, e.g. "Model=Puma 1a" (13) gives "\x0d"
// then the text; the length counts characters, not UTF-8 octets.
wxString E(const wxString& body) { return wxString(wxUniChar(static_cast<unsigned>(body.length())), 1) + body; }

// The six texts the device file stores, compared together; the stream operator prints them
// pipe-separated in gtest failure messages.
struct Values {
    std::string product, model, firmware, serial, port, location;
    bool operator==(const Values& o) const {
        return product == o.product && model == o.model && firmware == o.firmware && serial == o.serial &&
               port == o.port && location == o.location;
    }
};
std::ostream& operator<<(std::ostream& os, const Values& v) {
    return os << v.product << "|" << v.model << "|" << v.firmware << "|" << v.serial << "|" << v.port << "|"
              << v.location;
}

Values Of(const QTN_DEVICE* d) {
    return {d->m_product.utf8_string(),      d->m_model.utf8_string(),
            d->m_firmwareVersion.utf8_string(), d->m_serialNumber.utf8_string(),
            d->m_remoteDisplayPort.utf8_string(), d->m_location.utf8_string()};
}

// Names in the home directory without "." and "..", sorted so comparisons do not depend on readdir
// order; empty when it cannot be opened.
V HomeEntries() {
    V out;
    const std::string home = HomePath("");
    if (DIR* d = opendir(home.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(DeviceFile, SavedDevicesComeBackAtTheNextStart) {
    Sim sim(SimDevice("127.0.0.2", "Orca 2", "Lab", "22 display") + SimDevice("127.0.0.3", "Lynx 4", "Hall", "443"));
    ASSERT_TRUE(sim.Ok());
    auto* f = OpenFrame(SETTINGS);
    Search(f);
    ASSERT_TRUE(SettleProbes());
    ASSERT_EQ(2u, f->m_devices.GetCount());
    const Values first = Of(FindDevice(f, "127.0.0.2"));
    EXPECT_EQ("Orca 2", first.model);
    // Marked for saving; the other one marked and unmarked again.
    f->m_selectedItem = IndexOf(f, "127.0.0.2");
    wxTEST_DIALOG(PopupCommand(f, ID_SAVE_TO_CONFIG), ExpectInfo("Device is prebooked for saving to configuration"));
    f->m_selectedItem = IndexOf(f, "127.0.0.3");
    wxTEST_DIALOG(PopupCommand(f, ID_SAVE_TO_CONFIG), ExpectInfo("Device is prebooked for saving to configuration"));
    wxTEST_DIALOG(PopupCommand(f, ID_DELETE_FROM_CONFIG),
                  ExpectInfo("Device is prebooked for deleting from configuration"));
    // ReadHomeFile gives "<missing>" when the file does not exist.
    EXPECT_EQ("<missing>", ReadHomeFile(DEVICE_FILE)) << "marking writes nothing yet";
    CloseFrame(f);
    EXPECT_EQ((V{"127.0.0.2"}), FileAddresses());
    struct stat st {};
    ASSERT_EQ(0, stat(HomePath(DEVICE_FILE).c_str(), &st));
    // A newly created file gets mode 0600.
    EXPECT_EQ(0600u, st.st_mode & 0777u);

    // Next start: the device is back, as manually added and saved, with the same values, and probed.
    f = OpenFrame(SETTINGS);
    ASSERT_EQ(1u, f->m_devices.GetCount());
    const QTN_DEVICE* back = f->m_devices[0];
    EXPECT_EQ("127.0.0.2", back->m_address.utf8_string());
    EXPECT_EQ(first, Of(back));
    EXPECT_TRUE(back->m_manuallyAdded);
    EXPECT_TRUE(back->m_savedToConfig);
    EXPECT_FALSE(back->m_unconfigured);
    EXPECT_EQ(1, back->m_imageId);
    EXPECT_EQ((V{"127.0.0.2 Orca 2"}), Column(f, 0));
    ASSERT_TRUE(SettleProbes());
    // The probe result for a device read from the file, compared after the probes have settled.
    EXPECT_EQ(9u, Mask(f, "127.0.0.2"));
    CloseFrame(f);
    EXPECT_EQ((V{"127.0.0.2"}), FileAddresses()) << "written back unchanged";
}

TEST(DeviceFile, LinesAsTheyAreRead) {
    Sim sim(SimDevice("127.0.0.2", "Orca 2", "Lab", "22"));
    ASSERT_TRUE(sim.Ok());
    const std::string one = (E("Model=Puma 1a") + E("Location=Lab 1a")).utf8_string();
    const std::string two = (E("Model=Ibex 3a") + E("Location=Lab 2a")).utf8_string();
    struct Case {
        const char* name;
        std::string file;
        V addresses;
        Values first;
        bool manual;
    };
    const std::vector<Case> cases = {
        {"two lines, one address", "DEVICE 127.0.0.2=" + one + "\nDEVICE 127.0.0.2=" + two + "\n", {"127.0.0.2"},
         {"n/a", "Puma 1a", "n/a", "n/a", "n/a", "Lab 1a"}, true},
        {"nothing after =", "DEVICE 127.0.0.2=\n", {"127.0.0.2"}, {"custom", "device", "n/a", "n/a", "n/a", "n/a"}, true},
        {"no = at all", "DEVICE 127.0.0.2\n", {"127.0.0.2"}, {"custom", "device", "n/a", "n/a", "n/a", "n/a"}, true},
        {"other lines and a BOM", "\xEF\xBB\xBF# mine\r\nDEVICE 127.0.0.2=" + one + "\r\nXDEVICE 1=2\n", {"127.0.0.2"},
         {"n/a", "Puma 1a", "n/a", "n/a", "n/a", "Lab 1a"}, true},
        {"\"Manually Added=0\" is read as manual all the same",
         "DEVICE 127.0.0.2=" + (E("Model=Puma 1a") + E("Manually Added=0")).utf8_string() + "\n", {"127.0.0.2"},
         {"n/a", "Puma 1a", "n/a", "n/a", "n/a", "n/a"}, true},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty home, so files from earlier cases cannot leak in.
        FreshHome();
        WriteHomeFile(DEVICE_FILE, c.file);
        auto* f = OpenFrame(SETTINGS);
        V addresses;
        for (size_t i = 0; i < f->m_devices.GetCount(); ++i) addresses.push_back(f->m_devices[i]->m_address.utf8_string());
        EXPECT_EQ(c.addresses, addresses) << c.name;
        ASSERT_FALSE(addresses.empty()) << c.name;
        EXPECT_EQ(c.first, Of(f->m_devices[0])) << c.name;
        EXPECT_EQ(c.manual, f->m_devices[0]->m_manuallyAdded) << c.name;
        EXPECT_TRUE(f->m_devices[0]->m_savedToConfig) << c.name;
        ASSERT_TRUE(SettleProbes()) << c.name;
        EXPECT_EQ(1u, Mask(f, "127.0.0.2")) << c.name << ": the stored device was probed";
        CloseFrame(f);
    }
}

// Texts whose entries have lengths 10 and 13, line breaks inside values, "=" and the line
// prefix inside addresses: one line per device in the file, the same values read back.
TEST(DeviceFile, AwkwardTextsAndAddressesRoundTrip) {
    auto* f = OpenFrame(SETTINGS);
    // The fifth device is the only one whose last flag is false, and it is absent when the file is
    // read back.
    Hold(f, {{"127.0.0.20", "abcd", "abcd", false, true},           // "Model=abcd" 10, "Location=abcd" 13
             {"a=b", "Puma\n7", "Hall\r\nB", true, true},           // "=" in the address, breaks in values
             {"x DEVICE y", "Orca", "Lab", false, true},            // the line prefix inside the address
             {"127.0.0.21", "Opal %0A", "100%", false, true},       // escape-like text
             {"127.0.0.22", "Dune", "not saved", false, false}});
    {
        wxCriticalSectionLocker lock(f->m_devicesLock);
        // Changed under the lock: a trailing CR, non-ASCII UTF-8 and an LF inside a value.
        f->m_devices[0]->m_firmwareVersion = "1.0\r";
        f->m_devices[0]->m_serialNumber = wxString::FromUTF8("K\xC3\xB6ln \xF0\x9F\x98\x80");
        f->m_devices[1]->m_remoteDisplayPort = "10\n000";
    }
    std::vector<Values> written;
    // Only the first four are captured, since only they are expected back.
    for (size_t i = 0; i < 4; ++i) written.push_back(Of(f->m_devices[i]));
    CloseFrame(f);

    const std::string bytes = ReadHomeFile(DEVICE_FILE);
    // Four newlines mean breaks inside values are encoded rather than written raw, and no CR
    // appears anywhere.
    EXPECT_EQ(4, std::count(bytes.begin(), bytes.end(), '\n')) << "one line per saved device";
    EXPECT_EQ(0, std::count(bytes.begin(), bytes.end(), '\r'));

    f = OpenFrame(SETTINGS);
    ASSERT_EQ(4u, f->m_devices.GetCount());
    const V addresses = {"127.0.0.20", "a=b", "x DEVICE y", "127.0.0.21"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(addresses[i], f->m_devices[i]->m_address.utf8_string());
        EXPECT_EQ(written[i], Of(f->m_devices[i])) << addresses[i];
    }
    ASSERT_TRUE(SettleProbes());
    CloseFrame(f);
    EXPECT_EQ(addresses, FileAddresses()) << "written again; read back they are manually added";
}

TEST(DeviceFile, NothingMarkedLeavesAnEmptyFile) {
    struct Case {
        const char* name;
        const char* before;  // file content before the run, or nullptr for none
    };
    for (const auto& c : std::vector<Case>{{"no file", nullptr}, {"file with a device", "DEVICE 127.0.0.40=\n"}}) {
        FreshHome();
        if (c.before) WriteHomeFile(DEVICE_FILE, c.before);
        auto* f = OpenFrame(SETTINGS);
        ASSERT_TRUE(SettleProbes());
        Hold(f, {{"127.0.0.41", "Orca", "Lab"}});
        // Every device is unmarked, including one that came from the file.
        for (size_t i = 0; i < f->m_devices.GetCount(); ++i) f->m_devices[i]->m_savedToConfig = false;
        CloseFrame(f);
        EXPECT_EQ("", ReadHomeFile(DEVICE_FILE)) << c.name;
        // Only the settings file and the device file remain, so any temporary file was renamed or
        // removed.
        EXPECT_EQ((V{".chronex-discovery.conf", DEVICE_FILE}), HomeEntries()) << c.name << ": no temporary file left";
    }
}

// The file is replaced by a rename, never rewritten in place; a new one is the user's alone,
// an existing one keeps its mode.
TEST(DeviceFile, WrittenThroughATemporaryFile) {
    WriteHomeFile(DEVICE_FILE, "DEVICE 127.0.0.50=\n");
    // Mode 0640 differs from the 0600 a new file gets, so the check below shows the old mode was
    // carried over.
    ASSERT_EQ(0, chmod(HomePath(DEVICE_FILE).c_str(), 0640));
    struct stat before {};
    ASSERT_EQ(0, stat(HomePath(DEVICE_FILE).c_str(), &before));
    auto* f = OpenFrame(SETTINGS);
    ASSERT_TRUE(SettleProbes());
    CloseFrame(f);
    struct stat after {};
    ASSERT_EQ(0, stat(HomePath(DEVICE_FILE).c_str(), &after));
    // A new inode shows the file was replaced, not rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file took the old one's name";
    EXPECT_EQ(0640u, after.st_mode & 0777u);
    EXPECT_EQ((V{"127.0.0.50"}), FileAddresses());
}

TEST(DeviceFile, UnwritablePlaceChangesNothing) {
    // A directory where the file belongs: nothing can be read or written, nothing is shown.
    ASSERT_EQ(0, mkdir(HomePath(DEVICE_FILE).c_str(), 0700));
    auto* f = OpenFrame(SETTINGS);
    EXPECT_EQ(0u, f->m_devices.GetCount());
    Hold(f, {{"127.0.0.60", "Orca", "Lab", false, true}});
    // The write reports failure, and the directory is left as it was.
    EXPECT_FALSE(f->WriteDevicesToConfig(f->m_devices));
    CloseFrame(f);
    struct stat st {};
    ASSERT_EQ(0, stat(HomePath(DEVICE_FILE).c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}
