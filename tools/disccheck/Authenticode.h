// Authenticode signatures of Windows programs and libraries, checked with OpenSSL's libcrypto:
// the digest the signature holds must be the file's own, the signature must verify, and the
// signing certificate must be meant for code signing and lead to one of the trusted roots.
#pragma once
#include <cstddef>
#include <string>

namespace Authenticode {

// The roots a signature must lead to, from one PEM file (which may hold several).
class Roots {
  public:
    Roots();
    ~Roots();
    Roots(const Roots&) = delete;
    Roots& operator=(const Roots&) = delete;

    bool load(const std::string& pemFile, std::string& problem);
    void* store() const { return store_; } // the X509_STORE

  private:
    void* store_;
};

struct Verdict {
    bool valid = false;
    std::string problem; // why not, when not valid
    std::string signer;  // the signing certificate's common name, when the signature could be read
    std::string issuer;  // its issuer's common name
    std::string digest;  // the digest's name, as "SHA256"
};

Verdict verify(const unsigned char* bytes, size_t size, const Roots& roots);

} // namespace Authenticode
