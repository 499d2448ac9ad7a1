// Front-panel packets: the wire bytes of each kind, parsing with its malformed cases, and
// the limits of a build.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "qtnlib/qtn_network_packet.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Builds run in the local multibyte encoding; the tests pin it to UTF-8 as on a desktop.
class Utf8Locale : public ::testing::Environment {
public:
    // A system without C.UTF-8 fails every test here instead of silently running with another
    // multibyte encoding.
    void SetUp() override { ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C.UTF-8")); }
};
// Registered at namespace scope so it runs before any test; gtest owns the environment and the
// pointer is not used again.
const auto* const g_locale = ::testing::AddGlobalTestEnvironment(new Utf8Locale);

// Switches the local encoding for one test.
class ScopedCtype {
public:
    // The old name is copied into a std::string because the pointer setlocale returns can be
    // overwritten by the next setlocale call.
    explicit ScopedCtype(const char* name) : m_old(std::setlocale(LC_CTYPE, nullptr)) {
        // The result is not checked, so an unavailable name leaves the current encoding in force.
        std::setlocale(LC_CTYPE, name);
    }
    // Restoring on scope exit makes the switch last exactly one block, including one loop
    // iteration.
    ~ScopedCtype() { std::setlocale(LC_CTYPE, m_old.c_str()); }

private:
    std::string m_old;
};

// An unbuilt or failed packet gives an empty vector, so comparisons fail with readable output
// instead of reading through a null pointer.
Bytes Built(const qtnNetworkPacket& packet) {
    const unsigned char* p = packet.GetPacket();
    return p ? Bytes(p, p + packet.GetPacketLen()) : Bytes();
}

// Header layout the tests expect: type, session id low byte first, status, then the total length
// including these eight bytes, low byte first. Session 0x12345678 becomes 78 56 34 12; length 12
// becomes 0C 00.
Bytes Header(unsigned char type, uint32_t session, unsigned char status, uint16_t length) {
    return {type,
            uint8_t(session),
            uint8_t(session >> 8),
            uint8_t(session >> 16),
            uint8_t(session >> 24),
            status,
            uint8_t(length),
            uint8_t(length >> 8)};
}

// a is taken by value so a shared header can be reused; strings built with an explicit size keep
// their embedded NULs.
Bytes Concat(Bytes a, const std::string& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Converting explicitly from UTF-8 keeps test text independent of the locale the tests switch.
wxString Utf8(const char* s) { return wxString::FromUTF8(s); }

// ---------------------------------------------------------------------------------------
// Wire bytes of each kind

TEST(PacketBuild, LoginForTwoCharacterUserAndPassword) {
    // User and password are joined as "ab=cd" plus a terminating zero, so the length is 8 + 5 + 1
    // = 14, written as 0x0E 0x00.
    qtnNetworkPacketLogin login(0, 0, "ab", "cd");
    const unsigned char* buffer = login.CreatePacket();
    ASSERT_NE(nullptr, buffer);
    // The returned buffer is the one GetPacket exposes; the packet object keeps owning it.
    EXPECT_EQ(buffer, login.GetPacket());
    EXPECT_EQ(14, login.GetPacketLen());
    EXPECT_EQ((Bytes{10, 0, 0, 0, 0, 0, 0x0E, 0x00, 'a', 'b', '=', 'c', 'd', 0}), Built(login));
}

TEST(PacketBuild, KeyPacketForCursorDownInSessionOne) {
    // The way the client sends a key: payload byte first, then type and session.
    qtnNetworkPacketCommunication key;
    // Assigning a char stores the keycode and sets the keycode type; the session set afterwards
    // lands in bytes 1 to 4 as 1 0 0 0.
    key = static_cast<char>(NW_KEY_DOWN);
    key.m_type = NW_KEYCODE;
    key.m_sessionId = 1;
    ASSERT_NE(nullptr, key.CreatePacket());
    EXPECT_EQ(9, key.GetPacketLen());
    EXPECT_EQ((Bytes{20, 1, 0, 0, 0, 0, 9, 0, 8}), Built(key));
}

TEST(PacketBuild, CommunicationPacketsByType) {
    struct Case {
        const char* name;
        unsigned char type;
        char keycode;
        const char* text;
        Bytes expected;
    };
    // Keycode and attention packets carry one payload byte (length 9) and display packets carry
    // their text (8 + bytes); other types, including NW_LOGIN on this class, build only the header
    // and ignore keycode and text. Session 0x11223344 appears as 44 33 22 11.
    const Case cases[] = {
        {"request display", NW_KEYCODE, NW_KEY_NONE, "", {20, 0x44, 0x33, 0x22, 0x11, 0, 9, 0, 0}},
        {"F2 is the top bit", NW_KEYCODE, char(NW_KEY_F2), "", {20, 0x44, 0x33, 0x22, 0x11, 0, 9, 0, 0x80}},
        {"attention invoke", NW_ATTENTION, NW_ATTENTION_INVOKE, "", {40, 0x44, 0x33, 0x22, 0x11, 0, 9, 0, 1}},
        {"attention finish", NW_ATTENTION, NW_ATTENTION_FINISH, "", {40, 0x44, 0x33, 0x22, 0x11, 0, 9, 0, 2}},
        {"empty display", NW_DISPLAY, 0, "", {30, 0x44, 0x33, 0x22, 0x11, 0, 8, 0}},
        {"display text", NW_DISPLAY, 0, "Hi", {30, 0x44, 0x33, 0x22, 0x11, 0, 10, 0, 'H', 'i'}},
        {"other type", 99, 5, "ignored", {99, 0x44, 0x33, 0x22, 0x11, 0, 8, 0}},
        {"type NW_LOGIN", NW_LOGIN, 5, "ignored", {10, 0x44, 0x33, 0x22, 0x11, 0, 8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two arguments are session id and status; status 0 gives the zero in byte 5.
        qtnNetworkPacketCommunication packet(0x11223344u, 0);
        packet.m_type = static_cast<char>(c.type);
        packet.m_keycode = c.keycode;
        packet.m_text = c.text;
        ASSERT_NE(nullptr, packet.CreatePacket());
        EXPECT_EQ(c.expected, Built(packet));
    }
}

TEST(PacketBuild, AssignmentsSetTypeAndPayload) {
    qtnNetworkPacketCommunication packet;
    // Each assignment leaves only its own payload: text assignment zeroes the keycode, and char
    // assignment then empties the text.
    packet = wxString("menu");
    EXPECT_EQ(NW_DISPLAY, packet.m_type);
    EXPECT_EQ("menu", packet.m_text);
    EXPECT_EQ(0, packet.m_keycode);
    packet = static_cast<char>(NW_KEY_ENTER);
    EXPECT_EQ(NW_KEYCODE, packet.m_type);
    EXPECT_TRUE(packet.m_text.empty());
    EXPECT_EQ(NW_KEY_ENTER, packet.m_keycode);
}

TEST(PacketBuild, NonAsciiUserNameIsCountedInBytes) {
    // Lengths count UTF-8 bytes: "Jürgen" is 7 and "päss" 5, plus '=' and NUL gives 8 + 7 + 5 + 2
    // = 22, where counting characters would give 20.
    qtnNetworkPacketLogin login(0, 0, Utf8("J\xC3\xBCrgen"), Utf8("p\xC3\xA4ss"));  // Jürgen, päss
    ASSERT_NE(nullptr, login.CreatePacket());
    const Bytes expected =
        Concat(Header(10, 0, 0, 8 + 7 + 5 + 2), std::string("J\xC3\xBCrgen=p\xC3\xA4ss") + '\0');
    EXPECT_EQ(expected, Built(login));
    EXPECT_EQ(22, login.GetPacketLen());
}

TEST(PacketBuild, TextTheLocalEncodingCannotHoldIsNotSent) {
    // The "C" locale has no form for ü, so conversion fails and CreatePacket leaves no buffer and
    // length 0 rather than sending changed text.
    ScopedCtype ascii("C");
    qtnNetworkPacketLogin login(0, 0, Utf8("J\xC3\xBCrgen"), "pw");
    EXPECT_EQ(nullptr, login.CreatePacket());
    EXPECT_EQ(nullptr, login.GetPacket());
    EXPECT_EQ(0, login.GetPacketLen());

    // Error text goes through the same conversion and fails the same way for the degree sign.
    qtnNetworkPacketError error(1, Utf8("\xC2\xB0"));
    EXPECT_EQ(nullptr, error.CreatePacket());
}

TEST(PacketBuild, ErrorPacketForCodeFourRoundTrips) {
    // An error packet has type 0, session 0, the code in the status byte and the message with no
    // terminator: 8 + 4 = 12 bytes.
    qtnNetworkPacketError error(NW_ERR_SESSION_ACTIVE, "busy");
    ASSERT_NE(nullptr, error.CreatePacket());
    EXPECT_EQ(12, error.GetPacketLen());
    const Bytes wire = Built(error);
    EXPECT_EQ(Concat(Header(0, 0, 4, 12), "busy"), wire);

    // Parsing those same bytes must give back code, message and length.
    qtnNetworkPacketError parsed(wire.data(), wire.size());
    EXPECT_FALSE(parsed.IsMalformed());
    EXPECT_EQ(NW_ERROR, parsed.m_type);
    EXPECT_EQ(NW_ERR_SESSION_ACTIVE, parsed.m_status);
    EXPECT_EQ(0u, parsed.m_sessionId);
    EXPECT_EQ(12, parsed.GetPacketLen());
    EXPECT_EQ("busy", parsed.m_message);
}

TEST(PacketBuild, BaseHeaderAndSessionIdByteOrder) {
    // Arguments are session 0xA1B2C3D4 and status 7; CreateBasePacket writes only the eight header
    // bytes, so the length field is 8.
    qtnNetworkPacketCommunication packet(0xA1B2C3D4u, 7);
    packet.m_type = 77;
    ASSERT_NE(nullptr, packet.CreateBasePacket());
    EXPECT_EQ((Bytes{77, 0xD4, 0xC3, 0xB2, 0xA1, 7, 8, 0}), Built(packet));
}

// ---------------------------------------------------------------------------------------
// Buffer ownership and the debugging dump

TEST(PacketBuffer, BuildingTwiceReplacesTheBuffer) {
    // 8 + 13 message bytes = 21.
    qtnNetworkPacketError error(1, "first message");
    ASSERT_NE(nullptr, error.CreatePacket());
    EXPECT_EQ(21, error.GetPacketLen());
    error.m_message = "x";
    // Rebuilding replaces the old buffer: the new length is 8 + 1 = 9 and only the new bytes are
    // visible.
    ASSERT_NE(nullptr, error.CreatePacket());
    EXPECT_EQ(9, error.GetPacketLen());
    EXPECT_EQ(Concat(Header(0, 0, 1, 9), "x"), Built(error));
}

TEST(PacketBuffer, DumpPrintsEveryByteAndNothingAfterFree) {
    qtnNetworkPacketCommunication key;
    key = static_cast<char>(NW_KEY_F2);
    // Session 258 is 0x0102, so bytes 2 and 3 print as 2 and 1.
    key.m_sessionId = 258;
    ASSERT_NE(nullptr, key.CreatePacket());

    // One "Byte n : value" line per byte, counted from 1, values as unsigned decimal, so the 0x80
    // keycode prints as 128.
    testing::internal::CaptureStdout();
    key.DumpPacket();
    EXPECT_EQ("Byte 1 : 20\nByte 2 : 2\nByte 3 : 1\nByte 4 : 0\nByte 5 : 0\n"
              "Byte 6 : 0\nByte 7 : 9\nByte 8 : 0\nByte 9 : 128\n",
              testing::internal::GetCapturedStdout());

    // After FreePacket there is no buffer, and DumpPacket then prints nothing at all.
    key.FreePacket();
    EXPECT_EQ(nullptr, key.GetPacket());
    testing::internal::CaptureStdout();
    key.DumpPacket();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST(PacketBuffer, DumpNeverPrintsThePassword) {
    // The built bytes are header, 'u', '=', 'p', 'w', 0; the dump shows 117 and 61, stars for both
    // password bytes, and still the zero terminator.
    qtnNetworkPacketLogin login(0, 0, "u", "pw");
    ASSERT_NE(nullptr, login.CreatePacket());
    testing::internal::CaptureStdout();
    login.DumpPacket();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Byte 9 : 117\nByte 10 : 61\n"));  // "u="
    EXPECT_NE(std::string::npos, out.find("Byte 11 : *\nByte 12 : *\nByte 13 : 0\n"));
    // Searching the whole output for 112 and 119 shows neither password byte value appears
    // anywhere in the dump.
    EXPECT_EQ(std::string::npos, out.find("112")) << out;  // 'p'
    EXPECT_EQ(std::string::npos, out.find("119")) << out;  // 'w'
}

// ---------------------------------------------------------------------------------------
// Parsing

TEST(PacketParse, EmptyDisplayPacket) {
    // A header whose length field is 8 is a complete display packet with empty text.
    const Bytes wire = Header(NW_DISPLAY, 5, 0, 8);
    qtnNetworkPacketCommunication display(wire.data(), wire.size());
    EXPECT_FALSE(display.IsMalformed());
    EXPECT_EQ(NW_DISPLAY, display.m_type);
    EXPECT_EQ(5u, display.m_sessionId);
    EXPECT_EQ(8, display.GetPacketLen());
    EXPECT_TRUE(display.m_text.empty());
}

TEST(PacketParse, DisplayBytesArriveAsLatin1WhateverTheLocalEncoding) {
    // Length 13 = 8 + 5 bytes; the explicit size keeps bytes 0xB0 and 0xFF. Each byte becomes the
    // code point of the same value under both locales, so parsing display text does not use the
    // local encoding, unlike building.
    const Bytes wire = Concat(Header(NW_DISPLAY, 1, 0, 13), std::string("21\xB0" "C\xFF", 5));
    for (const char* ctype : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(ctype);
        ScopedCtype locale(ctype);
        qtnNetworkPacketCommunication display(wire.data(), wire.size());
        ASSERT_EQ(5u, display.m_text.length());
        EXPECT_EQ(wxUniChar(0x00B0), display.m_text[2]);
        EXPECT_EQ(wxUniChar(0x00FF), display.m_text[4]);
        EXPECT_EQ(0, display.m_keycode);
    }
}

TEST(PacketParse, ZeroByteInsideDisplayTextIsKept) {
    // The explicit size keeps the NUL; three characters back show the text ends at the length
    // field, not at the first zero byte.
    const Bytes wire = Concat(Header(NW_DISPLAY, 1, 0, 11), std::string("a\0b", 3));
    qtnNetworkPacketCommunication display(wire.data(), wire.size());
    ASSERT_EQ(3u, display.m_text.length());
    EXPECT_EQ(wxUniChar('b'), display.m_text[2]);
}

TEST(PacketParse, KeyAndAttentionPackets) {
    // The key packet built earlier parses back: its payload byte becomes the keycode.
    const Bytes key = {20, 1, 0, 0, 0, 0, 9, 0, 8};
    qtnNetworkPacketCommunication keyPacket(key.data(), key.size());
    EXPECT_EQ(NW_KEYCODE, keyPacket.m_type);
    EXPECT_EQ(NW_KEY_DOWN, keyPacket.m_keycode);

    // The device's answer: the command repeated, the result in the status byte.
    const Bytes answer = {40, 9, 0, 0, 0, 3, 9, 0, 1};
    qtnNetworkPacketCommunication attention;
    attention.m_text = "stale";
    // Assigning qtnPacketBytes parses: status 3 comes from byte 5, the payload byte goes to
    // m_keycode, and the earlier text is emptied.
    attention = qtnPacketBytes{answer.data(), answer.size()};
    EXPECT_EQ(NW_ATTENTION, attention.m_type);
    EXPECT_EQ(9u, attention.m_sessionId);
    EXPECT_EQ(3, attention.m_status);
    EXPECT_EQ(NW_ATTENTION_INVOKE, attention.m_keycode);
    EXPECT_TRUE(attention.m_text.empty());
}

TEST(PacketParse, ParsingThroughTheBaseParsesTheWholeKind) {
    const Bytes wire = Concat(Header(NW_DISPLAY, 2, 0, 11), "abc");
    qtnNetworkPacketCommunication display;
    // Assigning through the base reference must still run the display parser; the filled text
    // shows that it did.
    qtnNetworkPacket& base = display;
    base = qtnPacketBytes{wire.data(), wire.size()};
    EXPECT_EQ(NW_DISPLAY, display.m_type);
    EXPECT_EQ("abc", display.m_text);
}

TEST(PacketParse, UnknownTypeChangesOnlyTheHeader) {
    // Type 77 has no payload rule here: Parse succeeds and updates header fields and length, while
    // text and keycode keep their earlier values.
    const Bytes wire = Concat(Header(77, 3, 2, 12), "abcd");
    qtnNetworkPacketCommunication packet;
    packet.m_text = "kept";
    packet.m_keycode = 6;
    ASSERT_TRUE(packet.Parse(wire.data(), wire.size()));
    EXPECT_EQ(77, packet.m_type);
    EXPECT_EQ(3u, packet.m_sessionId);
    EXPECT_EQ(2, packet.m_status);
    EXPECT_EQ(12, packet.GetPacketLen());
    EXPECT_EQ("kept", packet.m_text);
    EXPECT_EQ(6, packet.m_keycode);
}

TEST(PacketParse, LoginPayload) {
    struct Case {
        const char* name;
        std::string payload;
        const char* user;
        const char* password;
    };
    // The payload splits at the first '=', stops at the first NUL, needs no terminator, and
    // non-ASCII bytes are read in the local encoding, here UTF-8.
    const Case cases[] = {
        {"user and password", std::string("ab=cd", 6), "ab", "cd"},
        {"second '=' belongs to the password", std::string("us=pa=ss", 9), "us", "pa=ss"},
        {"empty user and password", std::string("=", 2), "", ""},
        {"no terminator", "ab=cd", "ab", "cd"},
        {"text ends at the first NUL", std::string("ab=cd\0ef", 8), "ab", "cd"},
        {"non-ASCII in the local encoding", std::string("J\xC3\xBCrgen=x", 10), "J\xC3\xBCrgen", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length field covers exactly the payload: for "ab=cd" with its NUL, 8 + 6 = 14.
        const Bytes wire = Concat(Header(NW_LOGIN, 0x12345678, 0, uint16_t(8 + c.payload.size())), c.payload);
        qtnNetworkPacketLogin login(wire.data(), wire.size());
        EXPECT_FALSE(login.IsMalformed());
        EXPECT_EQ(NW_LOGIN, login.m_type);
        EXPECT_EQ(0x12345678u, login.m_sessionId);
        EXPECT_EQ(Utf8(c.user), login.m_user);
        EXPECT_EQ(Utf8(c.password), login.m_password);
    }
}

TEST(PacketParse, LoginPayloadWithoutSeparatorKeepsUserAndPassword) {
    // No '=' before the end or the first NUL, or bytes the local encoding rejects (0xFF is not
    // UTF-8): the parse still succeeds but assigns neither user nor password.
    const std::string payloads[] = {"", std::string("abc", 4), std::string("\0=x", 3),
                                    std::string("\xFF=x", 3) /* not UTF-8 */};
    for (const std::string& payload : payloads) {
        SCOPED_TRACE(payload.size());
        const Bytes wire = Concat(Header(NW_LOGIN, 1, 0, uint16_t(8 + payload.size())), payload);
        qtnNetworkPacketLogin fresh(wire.data(), wire.size());
        EXPECT_FALSE(fresh.IsMalformed());
        EXPECT_TRUE(fresh.m_user.empty());
        EXPECT_TRUE(fresh.m_password.empty());

        // Constructor arguments are session, status, user and password; a later parse of these
        // payloads must keep both strings.
        qtnNetworkPacketLogin used(0, 0, "old", "secret");
        EXPECT_TRUE(used.Parse(wire.data(), wire.size()));
        EXPECT_EQ(1u, used.m_sessionId);
        EXPECT_EQ("old", used.m_user);
        EXPECT_EQ("secret", used.m_password);
    }
}

TEST(PacketParse, BytesAfterThePacketLengthAreIgnored) {
    // The length field 10 covers only "ok"; bytes past it are ignored and the packet is not
    // malformed.
    const Bytes wire = Concat(Header(NW_ERROR, 0, 2, 10), "okTRAILING");
    qtnNetworkPacketError error(wire.data(), wire.size());
    EXPECT_FALSE(error.IsMalformed());
    EXPECT_EQ(10, error.GetPacketLen());
    EXPECT_EQ("ok", error.m_message);
}

TEST(PacketParse, BuildThenParseRoundTrips) {
    // The password keeps its '=' because the split is at the first '=', and the user holds none.
    qtnNetworkPacketLogin login(0, 0, Utf8("\xC3\xA9l\xC3\xA8ve"), "a=b");
    ASSERT_NE(nullptr, login.CreatePacket());
    const Bytes wire = Built(login);
    qtnNetworkPacketLogin back(wire.data(), wire.size());
    EXPECT_EQ(login.m_user, back.m_user);
    EXPECT_EQ("a=b", back.m_password);
    EXPECT_EQ(login.GetPacketLen(), back.GetPacketLen());
}

// Malformed input: every class rejects it whole and keeps all its fields.
TEST(PacketParse, MalformedPacketsChangeNothing) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool communicationOnly;  // well-formed for the other classes
    };
    const Case cases[] = {
        {"no bytes", {}, false},
        {"seven bytes", {30, 1, 0, 0, 0, 0, 8}, false},
        {"length field 0", Header(NW_DISPLAY, 1, 0, 0), false},
        {"length field 7", Header(NW_DISPLAY, 1, 0, 7), false},
        {"length beyond the bytes", Concat(Header(NW_DISPLAY, 1, 0, 11), "ab"), false},
        {"length 65535, 9 bytes", Concat(Header(NW_ERROR, 0, 1, 65535), "x"), false},
        {"key packet without its byte", Header(NW_KEYCODE, 1, 0, 8), true},
        {"attention answer without its byte", Concat(Header(NW_ATTENTION, 1, 0, 8), "\x01"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty case passes a null pointer with count 0, so that pair is tested too.
        const void* data = c.bytes.empty() ? nullptr : c.bytes.data();

        // Every field is preset so a partial write would show: a rejected parse keeps all of them,
        // and GetPacketLen stays 0 because nothing was built.
        qtnNetworkPacketCommunication comm(0x55u, 6);
        comm.m_type = NW_DISPLAY;
        comm.m_text = "before";
        comm.m_keycode = 3;
        EXPECT_FALSE(comm.Parse(data, c.bytes.size()));
        EXPECT_TRUE(comm.IsMalformed());
        EXPECT_EQ(NW_DISPLAY, comm.m_type);
        EXPECT_EQ(0x55u, comm.m_sessionId);
        EXPECT_EQ(6, comm.m_status);
        EXPECT_EQ(0, comm.GetPacketLen());
        EXPECT_EQ("before", comm.m_text);
        EXPECT_EQ(3, comm.m_keycode);

        // Built from malformed bytes, the object keeps its defaults, type 0.
        qtnNetworkPacketCommunication fromBytes(data, c.bytes.size());
        EXPECT_TRUE(fromBytes.IsMalformed());
        EXPECT_EQ(0, fromBytes.m_type);

        // Login and error accept a header-only length of 8; only the communication class requires
        // the ninth byte. In the attention case the extra byte lies past the length field and so
        // does not count.
        qtnNetworkPacketLogin login(data, c.bytes.size());
        qtnNetworkPacketError error(data, c.bytes.size());
        EXPECT_EQ(!c.communicationOnly, login.IsMalformed());
        EXPECT_EQ(!c.communicationOnly, error.IsMalformed());
        if (!c.communicationOnly) {
            EXPECT_EQ(0, login.m_type);
            EXPECT_EQ(0, login.GetPacketLen());
            EXPECT_TRUE(error.m_message.empty());
            EXPECT_EQ(0, error.m_status);
        }
    }
}

TEST(PacketParse, CountLimitsTheReadEvenWhenMoreMemoryFollows) {
    // A valid 12-byte packet, but the receiver only has the first 10 bytes of it.
    const Bytes wire = Concat(Header(NW_ERROR, 0, 1, 12), "abcd");
    // The count of 10 is below the length field of 12, so the packet is malformed even though the
    // vector holds all 12 bytes.
    qtnNetworkPacketError error(wire.data(), 10);
    EXPECT_TRUE(error.IsMalformed());
    EXPECT_TRUE(error.m_message.empty());
}

TEST(PacketParse, AWellFormedParseClearsTheMalformedMark) {
    qtnNetworkPacketCommunication packet;
    // A length field of 3 is below the header size; the good parse afterwards must clear the mark
    // and fill the text.
    const Bytes bad = Header(NW_DISPLAY, 1, 0, 3);
    const Bytes good = Concat(Header(NW_DISPLAY, 1, 0, 10), "ok");
    EXPECT_FALSE(packet.Parse(bad.data(), bad.size()));
    EXPECT_TRUE(packet.IsMalformed());
    EXPECT_TRUE(packet.Parse(good.data(), good.size()));
    EXPECT_FALSE(packet.IsMalformed());
    EXPECT_EQ("ok", packet.m_text);
}

// ---------------------------------------------------------------------------------------
// The 16-bit length field

TEST(PacketLimits, LongestPacketBuildsAndOneByteMoreFails) {
    {
        qtnNetworkPacketCommunication display;
        // 65535 - 8 = 65527 characters gives exactly 65535 bytes, the largest 16-bit length,
        // written FF FF.
        display = wxString(std::string(65535 - 8, 'x'));
        ASSERT_NE(nullptr, display.CreatePacket());
        EXPECT_EQ(65535, display.GetPacketLen());
        EXPECT_EQ(0xFF, display.GetPacket()[6]);
        EXPECT_EQ(0xFF, display.GetPacket()[7]);

        // One more character makes 65536 bytes; CreatePacket fails and also drops the earlier
        // buffer, leaving length 0.
        display = wxString(std::string(65535 - 7, 'x'));
        EXPECT_EQ(nullptr, display.CreatePacket());
        EXPECT_EQ(nullptr, display.GetPacket()) << "the earlier buffer is gone";
        EXPECT_EQ(0, display.GetPacketLen());
    }
    {
        // 8 + 65528 = 65536 bytes, one past the limit.
        qtnNetworkPacketError error(1, wxString(std::string(65535 - 7, 'e')));
        EXPECT_EQ(nullptr, error.CreatePacket());
        EXPECT_EQ(0, error.GetPacketLen());
    }
    {
        // 8 + user + password + 2 must fit: 65526 bytes of user leave none for the password.
        qtnNetworkPacketLogin fits(0, 0, wxString(std::string(65525, 'u')), "");
        // 8 + 65525 + 0 + 2 = 65535, so it just fits; one password byte in the next case makes
        // 65536.
        ASSERT_NE(nullptr, fits.CreatePacket());
        EXPECT_EQ(65535, fits.GetPacketLen());
        qtnNetworkPacketLogin tooLong(0, 0, wxString(std::string(65525, 'u')), "p");
        EXPECT_EQ(nullptr, tooLong.CreatePacket());
        EXPECT_EQ(0, tooLong.GetPacketLen());
    }
    {
        // Two-byte characters: the limit counts bytes, not characters.
        wxString text;
        // Each U+00E9 is two UTF-8 bytes: 32764 × 2 = 65528, plus 8 gives 65536, over the limit
        // even though the text has only 32764 characters.
        for (int i = 0; i < 32764; ++i) text += wxUniChar(0xE9);  // 65528 bytes
        qtnNetworkPacketCommunication display;
        display = text;
        EXPECT_EQ(nullptr, display.CreatePacket());
    }
}

}  // namespace
