/*
 * Holds the EVP-based cipher and digest work behind qtnOpenSSL and qtnOpenSSLwxString, plus the
 * qtnEncryptionData records that carry their results. SetCipherFunction must come before SetKey
 * and SetVector, because key and IV are cut to the chosen cipher's lengths. EncryptData and both
 * DecryptData forms size an output record, then hand it to RunCipher, which sets up one context
 * per call. Digest fetches an algorithm by name and copies the digest into a record. The text
 * forms turn wxString to local bytes and back, and overwrite the temporary plain bytes after use.
 * Records and cipher runs are counted in two process-wide atomics that the diagnostics read.
 */
#include "qtnlib/qtn_openssl.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "qtnlib/qtn_text.h"

// The order follows the qtnDigest values, since Digest indexes this array with the enum value
// after a bounds check. Each name goes to EVP_MD_fetch as it stands.
const char* const DIGEST_NAMES[6] = {"MD2", "MD5", "SHA", "SHA1", "MDC2", "RIPEMD160"};

namespace {

// Raised in CreateEncryptionData and lowered in FreeEncryptionData, so a record that is never
// freed shows as a count above zero.
std::atomic<long> g_liveRecords{0};
std::atomic<unsigned long> g_cipherRuns{0};

// These deleters let unique_ptr release the OpenSSL contexts and fetched digests on every return
// path, the early ones included.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct MdFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using MdPtr = std::unique_ptr<EVP_MD, MdFree>;

// Failed EVP calls leave entries in the thread's OpenSSL error queue; the caller sees a
// null result instead, so nothing of ours stays queued for an unrelated later check.
class ErrorQueueMark {
public:
    // The constructor and destructor pair up in scope, so every error pushed while the object
    // lives is removed, on success as well as on failure.
    ErrorQueueMark() { ERR_set_mark(); }
    ~ErrorQueueMark() { ERR_pop_to_mark(); }
};

// Overwrites exactly `length` bytes, which is the key or IV length recorded when the buffer was
// made. It then frees the buffer and nulls the pointer, so a second call does nothing.
void ReleaseSecret(unsigned char*& bytes, int length) {
    if (bytes) {
        OPENSSL_cleanse(bytes, static_cast<size_t>(length));
        delete[] bytes;
        bytes = nullptr;
    }
}

// Key or IV bytes: the first `length` bytes of the text's local form, zero-padded.
unsigned char* BytesFromText(const wxString& text, int length) {
    // Example: with length 32 and text "abc", the result is 'a','b','c' followed by 29 zero bytes;
    // a 40-byte text keeps only its first 32 bytes.
    if (text.empty() || length <= 0) return nullptr;
    std::string raw;
    if (!qtn::ToLocalBytes(text, raw)) return nullptr;
    unsigned char* bytes = new (std::nothrow) unsigned char[static_cast<size_t>(length)]();
    if (bytes) std::memcpy(bytes, raw.data(), raw.size() < size_t(length) ? raw.size() : size_t(length));
    // Runs even when the allocation failed, so the local copy of the secret never outlives this
    // call.
    qtn::CleanseString(raw);
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Records

qtnEncryptionData* qtnOpenSSL::CreateEncryptionData(int size) {
    // The buffer is value-initialised, so it is zero-filled. length and capacity both start at
    // size; callers may shrink length later but never capacity.
    if (size < 1) return nullptr;
    auto* record = new (std::nothrow) qtnEncryptionData{nullptr, 0, false, 0};
    if (!record) return nullptr;
    record->data = new (std::nothrow) unsigned char[static_cast<size_t>(size)]();
    if (!record->data) {
        delete record;
        return nullptr;
    }
    record->length = size;
    record->capacity = static_cast<size_t>(size);
    ++g_liveRecords;
    return record;
}

// The copy's capacity is the source's length, not its capacity, so spare bytes past the valid data
// are not carried over.
qtnEncryptionData* qtnOpenSSL::CopyEncryptionData(const qtnEncryptionData* source) {
    if (!source || source->length < 1 || !source->data) return nullptr;
    qtnEncryptionData* copy = CreateEncryptionData(source->length);
    if (!copy) return nullptr;
    std::memcpy(copy->data, source->data, static_cast<size_t>(source->length));
    copy->encrypted = source->encrypted;
    return copy;
}

void qtnOpenSSL::FreeEncryptionData(const qtnEncryptionData* data) {
    if (!data) return;
    if (data->data) {
        // Overwrites the whole capacity, not just length, because digest and decrypt records keep
        // fewer valid bytes than they hold.
        OPENSSL_cleanse(data->data, data->capacity);
        delete[] data->data;
    }
    delete data;
    --g_liveRecords;
}

long qtnOpenSSL::LiveRecordCount() { return g_liveRecords.load(); }
unsigned long qtnOpenSSL::CipherRunCount() { return g_cipherRuns.load(); }

// ---------------------------------------------------------------------------------------
// Cipher, key and IV

qtnOpenSSL::qtnOpenSSL() { Init(); }

// The cipher is set first because SetKey and SetVector return false without one. Empty key or
// vector text leaves that secret unset.
qtnOpenSSL::qtnOpenSSL(const wxString& key, const wxString& vector, const EVP_CIPHER* cipher) {
    Init();
    SetCipherFunction(cipher);
    SetVector(vector);
    SetKey(key);
}

qtnOpenSSL::~qtnOpenSSL() {
    ReleaseSecret(m_key, m_keyLength);
    ReleaseSecret(m_vector, m_vectorLength);
}

void qtnOpenSSL::Init() {
    m_vector = nullptr;
    m_key = nullptr;
    m_cipher = nullptr;
    m_vectorLength = 0;
    m_keyLength = 0;
}

void qtnOpenSSL::SetCipherFunction(const EVP_CIPHER* cipher) {
    // Only a change of cipher drops key and IV, since their buffers were sized for the old cipher.
    // Setting the same cipher again keeps them.
    if (cipher != m_cipher) {
        ReleaseSecret(m_key, m_keyLength);
        ReleaseSecret(m_vector, m_vectorLength);
    }
    m_cipher = cipher;
}

bool qtnOpenSSL::SetKey(const wxString& key) {
    if (!m_cipher) return false;
    const int length = EVP_CIPHER_get_key_length(m_cipher);
    // Example: for AES-256-CBC the length is 32, so a 32-character hex digest fills the key
    // exactly. The old key is released only once the new bytes exist.
    unsigned char* bytes = BytesFromText(key, length);
    if (!bytes) return false;
    ReleaseSecret(m_key, m_keyLength);
    m_key = bytes;
    m_keyLength = length;
    return true;
}

bool qtnOpenSSL::SetVector(const wxString& vector) {
    if (!m_cipher) return false;
    const int length = EVP_CIPHER_get_iv_length(m_cipher);
    unsigned char* bytes = BytesFromText(vector, length);
    if (!bytes) return false;
    ReleaseSecret(m_vector, m_vectorLength);
    m_vector = bytes;
    m_vectorLength = length;
    return true;
}

// ---------------------------------------------------------------------------------------
// Encryption and decryption

qtnEncryptionData* qtnOpenSSL::EncryptData(const void* data, int count) const {
    if (!data || count < 1 || !m_cipher || !m_key) return nullptr;
    const int block = EVP_CIPHER_get_block_size(m_cipher);
    // The output needs count + block bytes, because padding can add up to one whole block.
    // Example: 32 bytes of AES input give 48 bytes of cipher text in a 48-byte buffer. The check
    // keeps that sum within int.
    if (block < 1 || count > INT_MAX - block) return nullptr;
    qtnEncryptionData* out = CreateEncryptionData(count + block);
    if (!out) return nullptr;

    // On failure the half-written output is released here, so the caller only ever gets a null
    // record.
    if (!RunCipher(true, static_cast<const unsigned char*>(data), count, out)) {
        FreeEncryptionData(out);
        return nullptr;
    }
    out->encrypted = true;
    return out;
}

bool qtnOpenSSL::RunCipher(bool encrypt, const unsigned char* in, int count, qtnEncryptionData* out) const {
    ErrorQueueMark mark;
    const int ivLength = EVP_CIPHER_get_iv_length(m_cipher);
    unsigned char zeroIv[EVP_MAX_IV_LENGTH] = {0};
    // A cipher without an IV (length 0) gets nullptr. Otherwise a missing IV is replaced by zero
    // bytes of the cipher's IV length.
    const unsigned char* iv = ivLength > 0 ? (m_vector ? m_vector : zeroIv) : nullptr;

    int updated = 0, finished = 0;
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    // Counts every attempt, failed ones included, once a context has been asked for.
    ++g_cipherRuns;
    // The && chain stops at the first failing step, so Update and Final run only on a set-up
    // context.
    const bool ok = ctx && EVP_CipherInit_ex(ctx.get(), m_cipher, nullptr, m_key, iv, encrypt ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(ctx.get(), out->data, &updated, in, count) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), out->data + updated, &finished) == 1;
    // Set only on success. Example: 20 bytes encrypted with AES give updated 16 and finished 16,
    // so length is 32.
    if (ok) out->length = updated + finished;
    return ok;
}

qtnEncryptionData* qtnOpenSSL::DecryptData(const void* data, int count) const {
    if (!data || count < 1) return nullptr;
    // The copy is flagged as cipher text and handed to the record overload, which takes it over.
    // The caller's bytes are never touched.
    qtnEncryptionData* copy = CreateEncryptionData(count);
    if (!copy) return nullptr;
    std::memcpy(copy->data, data, static_cast<size_t>(count));
    copy->encrypted = true;
    return DecryptData(copy);
}

qtnEncryptionData* qtnOpenSSL::DecryptData(const qtnEncryptionData* input) const {
    // The input is ours from here on, whatever happens.
    qtnEncryptionDataPtr in(const_cast<qtnEncryptionData*>(input));
    // Because `in` already owns the record, every early return here releases it too.
    if (!in || !in->data || in->length < 1 || !m_cipher || !m_key) return nullptr;
    const int block = EVP_CIPHER_get_block_size(m_cipher);
    // CBC cipher text is whole blocks, so a length such as 33 under AES's 16-byte block is refused
    // before any context is made.
    if (block < 1 || in->length % block != 0 || in->length > INT_MAX - block) return nullptr;
    // Room for a whole extra block, as EVP_DecryptUpdate may need.
    qtnEncryptionData* out = CreateEncryptionData(in->length + block);
    if (!out) return nullptr;

    if (!RunCipher(false, in->data, in->length, out)) {
        FreeEncryptionData(out);
        return nullptr;
    }
    out->encrypted = false;
    return out;
}

// ---------------------------------------------------------------------------------------
// Digests

qtnEncryptionData* qtnOpenSSL::Digest(const unsigned char* data, unsigned long count, qtnDigest digest) {
    // Values outside the enum would index past DIGEST_NAMES, so they are refused.
    const int index = static_cast<int>(digest);
    if (index < 0 || index > DIGEST_RIPEMD160) return nullptr;
    // A null pointer passes only with count 0, which gives the digest of empty input.
    if (!data && count > 0) return nullptr;

    ErrorQueueMark mark;
    // Fetching from the loaded providers: an algorithm this build lacks is simply not found.
    MdPtr md(EVP_MD_fetch(nullptr, DIGEST_NAMES[index], nullptr));
    if (!md) return nullptr;
    MdCtxPtr ctx(EVP_MD_CTX_new());
    unsigned char value[EVP_MAX_MD_SIZE] = {0};
    unsigned int size = 0;
    const bool ok = ctx && EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx.get(), data, count) == 1 &&
                    EVP_DigestFinal_ex(ctx.get(), value, &size) == 1;
    // A zero size would leave a record with length 0, which the other record functions refuse.
    if (!ok || size == 0) return nullptr;
    // The capacity is EVP_MAX_MD_SIZE, and length is cut down to the real size afterwards. For MD5
    // the length is 16.
    qtnEncryptionData* out = CreateEncryptionData(EVP_MAX_MD_SIZE);
    if (!out) return nullptr;
    std::memcpy(out->data, value, size);
    out->length = static_cast<int>(size);
    out->encrypted = true;
    return out;
}

// ---------------------------------------------------------------------------------------
// Text forms

qtnEncryptionData* qtnOpenSSLwxString::EncryptDataFromString(const wxString& text) const {
    std::string bytes;
    // EncryptData takes an int count, so longer byte strings are refused rather than cut short.
    if (text.empty() || !qtn::ToLocalBytes(text, bytes) || bytes.size() > INT_MAX) return nullptr;
    qtnEncryptionData* out = EncryptData(bytes.data(), static_cast<int>(bytes.size()));
    qtn::CleanseString(bytes);
    return out;
}

wxString qtnOpenSSLwxString::DecryptDataToString(const qtnEncryptionData* data) const {
    // A missing or plain-text record returns here before DecryptData, so that record stays with
    // the caller.
    if (!data || !data->encrypted) return wxString();
    qtnEncryptionDataPtr plain(DecryptData(data));
    if (!plain) return wxString();
    // Each plain byte becomes one character, so bytes above 0x7F read as Latin-1 and not as the
    // local encoding.
    return qtn::FromLatin1(plain->data, static_cast<size_t>(plain->length));
}

wxString qtnOpenSSLwxString::DecryptRawDataToString(const void* data, unsigned long count) const {
    // The upper bound keeps the cast to int below exact.
    if (!data || count < 1 || count > INT_MAX) return wxString();
    qtnEncryptionDataPtr plain(DecryptData(data, static_cast<int>(count)));
    if (!plain) return wxString();
    return qtn::FromLatin1(plain->data, static_cast<size_t>(plain->length));
}

wxString qtnOpenSSLwxString::StringToDigeststring(const wxString& text, qtnDigest digest) {
    std::string bytes;
    if (text.empty() || !qtn::ToLocalBytes(text, bytes)) return wxString();
    qtnEncryptionDataPtr value(
        Digest(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest));
    qtn::CleanseString(bytes);
    if (!value) return wxString();
    // Each byte becomes two characters, high nibble first. Example: 0xA3 gives "a3", so an MD5
    // digest gives 32 characters.
    static const char hex[] = "0123456789abcdef";
    wxString result;
    result.reserve(static_cast<size_t>(value->length) * 2);
    for (int i = 0; i < value->length; ++i) {
        result += wxUniChar(hex[value->data[i] >> 4]);
        result += wxUniChar(hex[value->data[i] & 0x0F]);
    }
    return result;
}
