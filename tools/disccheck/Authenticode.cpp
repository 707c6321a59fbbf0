/*
 * Checks a Windows executable's embedded Authenticode signature and returns a Verdict. PeImage
 * locates the checksum, the certificate-table entry and the table. The PKCS#7 blob is decoded, its
 * SpcIndirectDataContent is found, and the DigestInfo inside it is compared with a fresh digest of
 * the file. Then the signer's chain is built against the PEM roots a Roots object loaded
 * beforehand, and the PKCS#7 signature over that content is verified. The Verdict carries signer,
 * issuer, digest name and the first problem found, and valid is set only when every check passes.
 * Each failure clears OpenSSL's error queue.
 */
#include "Authenticode.h"

#include "PeImage.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <memory>
#include <vector>

namespace Authenticode {

namespace {

// SpcIndirectDataContent: what an Authenticode signature signs, holding the file's digest.
constexpr const char* kIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";
// Only these SHA-2 digests are accepted; a signature naming any other algorithm is refused before
// the file is hashed.
constexpr int kStrongDigests[] = {NID_sha256, NID_sha384, NID_sha512};

// Turns an OpenSSL free function into a unique_ptr deleter, so every early return frees what was
// decoded.
template <typename T, void (*Release)(T*)> struct Releaser {
    void operator()(T* object) const { Release(object); }
};
using Pkcs7Owner = std::unique_ptr<PKCS7, Releaser<PKCS7, PKCS7_free>>;
using DigestInfoOwner = std::unique_ptr<X509_SIG, Releaser<X509_SIG, X509_SIG_free>>;
using BioOwner = std::unique_ptr<BIO, Releaser<BIO, BIO_free_all>>;
using DigestOwner = std::unique_ptr<EVP_MD_CTX, Releaser<EVP_MD_CTX, EVP_MD_CTX_free>>;
using ChainOwner = std::unique_ptr<X509_STORE_CTX, Releaser<X509_STORE_CTX, X509_STORE_CTX_free>>;
// sk_X509_free frees only the stack. The certificates belong to the PKCS7 object, since
// PKCS7_get0_signers does not take references.
struct SignersReleaser {
    void operator()(STACK_OF(X509) * signers) const { sk_X509_free(signers); }
};
using SignersOwner = std::unique_ptr<STACK_OF(X509), SignersReleaser>;

// What OpenSSL said last, its queue left empty for the next file.
std::string lastError()
{
    // Takes the most recent queued error's reason text, then empties the queue.
    unsigned long code = ERR_peek_last_error();
    const char* reason = code ? ERR_reason_error_string(code) : nullptr;
    ERR_clear_error();
    return reason ? reason : "unknown reason";
}

std::string commonName(const X509_NAME* name)
{
    // Only the first common-name entry is used; -1 starts the search from the beginning.
    int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index < 0)
        return "(no common name)";
    unsigned char* text = nullptr;
    // ASN1_STRING_to_UTF8 allocates the UTF-8 copy, which is released with OPENSSL_free once
    // copied into the string.
    int length = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    if (length < 0)
        return "(unreadable common name)";
    std::string value(reinterpret_cast<char*>(text), static_cast<size_t>(length));
    OPENSSL_free(text);
    return value;
}

// The signed content: SpcIndirectDataContent's encoding without its own tag and length, which
// is what the signature's message digest covers.
bool indirectData(const PKCS7* signature, const unsigned char*& content, long& length)
{
    char oid[64];
    if (!PKCS7_type_is_signed(signature) || !signature->d.sign || !signature->d.sign->contents)
        return false;
    const PKCS7* inner = signature->d.sign->contents;
    // With the last argument 1, OBJ_obj2txt always gives the dotted numeric form, so it can be
    // compared directly with kIndirectDataOid.
    if (!inner->type || OBJ_obj2txt(oid, sizeof oid, inner->type, 1) <= 0 ||
        strcmp(oid, kIndirectDataOid) != 0)
        return false;
    const ASN1_TYPE* value = inner->d.other;
    if (!value || value->type != V_ASN1_SEQUENCE || !value->value.sequence)
        return false;
    const unsigned char* start = value->value.sequence->data;
    const unsigned char* at = start;
    long total = value->value.sequence->length, inside = 0;
    int tag = 0, tagClass = 0;
    int flags = ASN1_get_object(&at, &inside, &tag, &tagClass, total);
    // The declared inner length must fit within the bytes left after the header, so a length
    // pointing past the buffer is refused.
    if ((flags & 0x80) || flags == 0x21 || tag != V_ASN1_SEQUENCE || inside > total - (at - start))
        return false;
    // The content handed back starts after the outer SEQUENCE's tag and length bytes.
    content = at;
    length = inside;
    return true;
}

// The DigestInfo that follows the first field of SpcIndirectDataContent.
DigestInfoOwner digestInfo(const unsigned char* content, long length)
{
    const unsigned char* at = content;
    long inside = 0;
    int tag = 0, tagClass = 0;
    int flags = ASN1_get_object(&at, &inside, &tag, &tagClass, length);
    if ((flags & 0x80) || flags == 0x21 || tag != V_ASN1_SEQUENCE || inside > length - (at - content))
        return nullptr;
    // Skips the whole first field, so at now points at the DigestInfo.
    at += inside;
    // Decoding is limited to the bytes left in the content; d2i_X509_SIG returns null if they do
    // not form a DigestInfo.
    return DigestInfoOwner(d2i_X509_SIG(nullptr, &at, length - (at - content)));
}

// The Authenticode digest: the whole file but the checksum, the certificate table's entry and
// the table itself.
bool fileDigest(const EVP_MD* kind, const unsigned char* bytes, const PeImage::SignatureLayout& layout,
                std::vector<unsigned char>& digest)
{
    // The three skipped regions must come in ascending order without overlapping, or the lengths
    // below would go negative. For example, with the checksum at 216, the entry at 280 and the
    // table at 9000, bytes 0-215, 220-279 and 288-8999 are hashed.
    if (layout.checksum + 4 > layout.directoryEntry || layout.directoryEntry + 8 > layout.table)
        return false;
    DigestOwner context(EVP_MD_CTX_new());
    unsigned int length = 0;
    // Sized for the largest digest, then cut to the real length. If any step fails, length stays 0
    // and the digest is empty.
    digest.resize(EVP_MAX_MD_SIZE);
    bool done = context && EVP_DigestInit_ex(context.get(), kind, nullptr) &&
                EVP_DigestUpdate(context.get(), bytes, layout.checksum) &&
                EVP_DigestUpdate(context.get(), bytes + layout.checksum + 4,
                                 layout.directoryEntry - layout.checksum - 4) &&
                EVP_DigestUpdate(context.get(), bytes + layout.directoryEntry + 8,
                                 layout.table - layout.directoryEntry - 8) &&
                EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    digest.resize(length);
    return done;
}

bool strong(int digestNid)
{
    for (int nid : kStrongDigests)
        if (nid == digestNid)
            return true;
    return false;
}

bool checkDigest(const unsigned char* bytes, const PeImage::SignatureLayout& layout, const X509_SIG* info,
                 Verdict& verdict)
{
    const X509_ALGOR* algorithm = nullptr;
    const ASN1_OCTET_STRING* expected = nullptr;
    X509_SIG_get0(info, &algorithm, &expected);
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    int nid = OBJ_obj2nid(oid);
    // The digest name is recorded before the strength check, so a refused signature still names
    // its algorithm.
    verdict.digest = nid == NID_undef ? "unknown" : OBJ_nid2sn(nid);
    if (!strong(nid)) {
        verdict.problem = "signed with a weak or unknown digest (" + verdict.digest + ")";
        return false;
    }
    std::vector<unsigned char> digest;
    if (!fileDigest(EVP_get_digestbynid(nid), bytes, layout, digest)) {
        verdict.problem = "the signature's place in the file is damaged";
        return false;
    }
    // Both the length and the bytes must match, so a digest of a different size can never compare
    // equal.
    if (static_cast<size_t>(ASN1_STRING_length(expected)) != digest.size() ||
        memcmp(ASN1_STRING_get0_data(expected), digest.data(), digest.size()) != 0) {
        verdict.problem = "altered after it was signed (its digest differs from the signed one)";
        return false;
    }
    return true;
}

bool checkChain(const Roots& roots, PKCS7* signature, X509* signer, Verdict& verdict)
{
    ChainOwner chain(X509_STORE_CTX_new());
    // The certificates carried in the signature serve as untrusted intermediates; only the loaded
    // roots are trusted.
    if (!chain || !X509_STORE_CTX_init(chain.get(), static_cast<X509_STORE*>(roots.store()), signer,
                                       signature->d.sign->cert)) {
        verdict.problem = "cannot check the certificate chain: " + lastError();
        return false;
    }
    // Any purpose is accepted while building the chain; code-signing usage is checked separately
    // on the signer below.
    X509_STORE_CTX_set_purpose(chain.get(), X509_PURPOSE_ANY);
    if (X509_verify_cert(chain.get()) != 1) {
        verdict.problem = std::string("the signing certificate does not lead to a trusted root (") +
                          X509_verify_cert_error_string(X509_STORE_CTX_get_error(chain.get())) + ")";
        ERR_clear_error();
        return false;
    }
    // The extended key usage extension must be present and must include code signing. A
    // certificate without that extension is refused.
    if (!(X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) ||
        !(X509_get_extended_key_usage(signer) & XKU_CODE_SIGN)) {
        verdict.problem = "the signing certificate is not one for code signing";
        return false;
    }
    return true;
}

bool checkSignature(const Roots& roots, PKCS7* signature, const unsigned char* content, long length,
                    Verdict& verdict)
{
    // A read-only memory BIO over the content found earlier, without its outer tag and length.
    BioOwner signedContent(BIO_new_mem_buf(content, static_cast<int>(length)));
    // PKCS7_NOVERIFY skips chain building, which checkChain already did. PKCS7_BINARY keeps the
    // content from being treated as text.
    if (!signedContent || PKCS7_verify(signature, nullptr, static_cast<X509_STORE*>(roots.store()),
                                       signedContent.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) != 1) {
        verdict.problem = "the signature does not verify (" + lastError() + ")";
        return false;
    }
    return true;
}

// Takes the verdict by value, so signer, issuer and digest found so far stay in the returned copy.
Verdict refuse(Verdict verdict, const std::string& problem)
{
    verdict.problem = problem;
    ERR_clear_error();
    return verdict;
}

} // namespace

// The store may be null if allocation fails; load reports that instead of using it.
Roots::Roots() : store_(X509_STORE_new()) {}

Roots::~Roots()
{
    X509_STORE_free(static_cast<X509_STORE*>(store_));
}

bool Roots::load(const std::string& pemFile, std::string& problem)
{
    if (!store_ || X509_STORE_load_file(static_cast<X509_STORE*>(store_), pemFile.c_str()) != 1) {
        problem = "cannot read the roots in " + pemFile + " (" + lastError() + ")";
        return false;
    }
    return true;
}

Verdict verify(const unsigned char* bytes, size_t size, const Roots& roots)
{
    Verdict verdict;
    PeImage::SignatureLayout layout;
    std::string problem;
    if (!PeImage::signatureLayout(bytes, size, layout, problem))
        return refuse(verdict, problem);
    // A zero-size certificate table means the file carries no signature at all.
    if (layout.tableSize == 0)
        return refuse(verdict, "not signed");
    const unsigned char* at = bytes + layout.signature;
    // Decoding is bounded by the signature size PeImage reported.
    Pkcs7Owner signature(d2i_PKCS7(nullptr, &at, static_cast<long>(layout.signatureSize)));
    const unsigned char* content = nullptr;
    long length = 0;
    if (!signature || !indirectData(signature.get(), content, length))
        return refuse(verdict, "the signature is no Authenticode signature");
    DigestInfoOwner info = digestInfo(content, length);
    SignersOwner signers(PKCS7_get0_signers(signature.get(), nullptr, 0));
    // Exactly one signer is required; none or several counts as damaged.
    if (!info || !signers || sk_X509_num(signers.get()) != 1)
        return refuse(verdict, "the signature is damaged");
    X509* signer = sk_X509_value(signers.get(), 0);
    verdict.signer = commonName(X509_get_subject_name(signer));
    verdict.issuer = commonName(X509_get_issuer_name(signer));
    // The checks run in order: digest, chain, then signature. The first failure stops the rest,
    // and its problem text is the one kept.
    if (!checkDigest(bytes, layout, info.get(), verdict) ||
        !checkChain(roots, signature.get(), signer, verdict) ||
        !checkSignature(roots, signature.get(), content, length, verdict))
        return refuse(verdict, verdict.problem);
    verdict.valid = true;
    return verdict;
}

} // namespace Authenticode
