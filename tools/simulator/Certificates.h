#pragma once

#include <filesystem>
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>

namespace tav::sim {

struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct PKeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;

struct CertAndKey {
    X509Ptr Cert;
    PKeyPtr Key;
};

// The simulator's certificates, kept in one folder so that a second start reuses them:
//   ca.pem / ca-key.pem                 the private authority the desk trusts through CaFile
//   server.pem / server-key.pem         "localhost" and 127.0.0.1, issued by that authority
//   untrusted-ca.pem, untrusted.pem / untrusted-key.pem   the same names from an authority nobody trusts
struct CertificateSet {
    std::filesystem::path CaFile;
    std::filesystem::path UntrustedCaFile;
    CertAndKey Server;
    CertAndKey Untrusted;
};

// Loads the set from Folder, creating (or renewing) whatever is missing, unreadable or about to expire.
// Throws std::runtime_error with a readable message when the folder cannot be used.
CertificateSet LoadOrCreateCertificates(const std::filesystem::path& Folder);

} // namespace tav::sim
