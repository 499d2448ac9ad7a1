// Packet encryption and message digests over OpenSSL's EVP interface.
//
// The front-panel protocol encrypts every packet as one unit with AES-256-CBC, standard
// block padding, an IV of 16 zero bytes and a key made of the 32 ASCII characters of the
// lowercase hexadecimal MD5 digest of the encryption password:
//
//     qtnOpenSSL cipher(qtnOpenSSLwxString::StringToDigeststring(password, DIGEST_MD5),
//                       wxEmptyString, EVP_aes_256_cbc());
//
// The devices do the same, so this derivation is kept exactly as it is.
//
// Results come back as qtnEncryptionData records that the caller owns and releases with
// FreeEncryptionData (or holds in a qtnEncryptionDataPtr). Nothing throws and nothing is
// logged: a failure is a null record or an empty text. Texts enter the cipher and the
// digests as every byte of their local multibyte form. Key, IV and the buffers of released
// records are overwritten before their memory is given back.
#pragma once

#include <cstddef>
#include <memory>

#include <openssl/evp.h>
#include <wx/string.h>

struct qtnEncryptionData {
    unsigned char* data;  // owned, zero-filled at creation
    int length;           // valid bytes in data
    bool encrypted;       // cipher text or digest (true), plain text (false)
    size_t capacity;      // bytes allocated in data (may exceed length)
};

enum qtnDigest {
    DIGEST_MD2 = 0,
    DIGEST_MD5 = 1,
    DIGEST_SHA = 2,
    DIGEST_SHA1 = 3,
    DIGEST_MDC2 = 4,
    DIGEST_RIPEMD160 = 5,
};

// Names handed to OpenSSL's lookup by name, indexed by qtnDigest.
extern const char* const DIGEST_NAMES[6];

class qtnOpenSSL {
public:
    qtnOpenSSL();
    // SetCipherFunction, SetVector, SetKey in this order.
    qtnOpenSSL(const wxString& key, const wxString& vector, const EVP_CIPHER* cipher);
    ~qtnOpenSSL();
    qtnOpenSSL(const qtnOpenSSL&) = delete;
    qtnOpenSSL& operator=(const qtnOpenSSL&) = delete;

    // Chooses the cipher; a key or IV made for another cipher is dropped.
    void SetCipherFunction(const EVP_CIPHER* cipher);
    // The first (key length) bytes of the text, zero-padded; replaces the old key. An empty
    // text, no cipher, or a text the local encoding cannot hold changes nothing (false).
    bool SetKey(const wxString& key);
    // The same for the IV. Without an IV the cipher runs with 16 zero bytes.
    bool SetVector(const wxString& vector);

    const EVP_CIPHER* GetCipherFunction() const { return m_cipher; }
    const unsigned char* GetKey() const { return m_key; }
    int GetKeyLength() const { return m_key ? m_keyLength : 0; }
    const unsigned char* GetVector() const { return m_vector; }
    int GetVectorLength() const { return m_vector ? m_vectorLength : 0; }

    // A record with a zero-filled buffer of size bytes, length = size; none below 1.
    static qtnEncryptionData* CreateEncryptionData(int size);
    // A copy of the valid bytes and the flag; none for none or a length below 1.
    static qtnEncryptionData* CopyEncryptionData(const qtnEncryptionData* source);
    static void FreeEncryptionData(const qtnEncryptionData* data);

    // Cipher text of count bytes (encrypted true), or none. The caller keeps its bytes.
    qtnEncryptionData* EncryptData(const void* data, int count) const;
    // Plain text of count bytes of cipher text (encrypted false), or none. Decrypts a copy.
    qtnEncryptionData* DecryptData(const void* data, int count) const;
    // Plain text of the record's bytes, or none. Takes the record over: it is released
    // whatever the outcome. Lengths that are not whole cipher blocks are refused before
    // the cipher is touched.
    qtnEncryptionData* DecryptData(const qtnEncryptionData* data) const;

    // The digest of count bytes (length = digest size, encrypted true), or none when the
    // algorithm is unknown or this OpenSSL build lacks it.
    static qtnEncryptionData* Digest(const unsigned char* data, unsigned long count, qtnDigest digest);

    // Diagnostics: records currently allocated, and cipher contexts set up so far, in this
    // process.
    static long LiveRecordCount();
    static unsigned long CipherRunCount();

protected:
    // Leaves cipher, key and IV unset without releasing anything: for constructors only.
    void Init();

private:
    // One encryption or decryption of count bytes into out (which has room for a block more).
    bool RunCipher(bool encrypt, const unsigned char* in, int count, qtnEncryptionData* out) const;
    unsigned char* m_vector;
    unsigned char* m_key;
    const EVP_CIPHER* m_cipher;
    int m_vectorLength;
    int m_keyLength;
};

class qtnOpenSSLwxString : public qtnOpenSSL {
public:
    using qtnOpenSSL::qtnOpenSSL;
    qtnOpenSSLwxString() = default;

    // None for an empty text (or one the local encoding cannot hold).
    qtnEncryptionData* EncryptDataFromString(const wxString& text) const;
    // Empty unless the record exists and holds cipher text; then it is decrypted (and so
    // taken over) and the plain bytes are read as ISO 8859-1. A plain-text record stays with
    // the caller.
    wxString DecryptDataToString(const qtnEncryptionData* data) const;
    // The same for raw cipher bytes; the caller keeps them.
    wxString DecryptRawDataToString(const void* data, unsigned long count) const;
    // Lowercase hexadecimal digest of the text's bytes; empty for an empty text, an
    // unavailable algorithm or a failure.
    static wxString StringToDigeststring(const wxString& text, qtnDigest digest);
};

struct qtnEncryptionDataDeleter {
    void operator()(const qtnEncryptionData* data) const { qtnOpenSSL::FreeEncryptionData(data); }
};
using qtnEncryptionDataPtr = std::unique_ptr<qtnEncryptionData, qtnEncryptionDataDeleter>;
