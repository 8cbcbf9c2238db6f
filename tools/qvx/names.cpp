#include "names.h"

#include <cstring>

namespace qvxtool {
namespace {

struct Entry {
  const char* oid;
  const char* name;
};

const Entry kExtensions[] = {
    {"2.5.29.9", "subjectDirectoryAttributes"},
    {"2.5.29.14", "subjectKeyIdentifier"},
    {"2.5.29.15", "keyUsage"},
    {"2.5.29.16", "privateKeyUsagePeriod"},
    {"2.5.29.17", "subjectAltName"},
    {"2.5.29.18", "issuerAltName"},
    {"2.5.29.19", "basicConstraints"},
    {"2.5.29.20", "cRLNumber"},
    {"2.5.29.21", "reasonCode"},
    {"2.5.29.24", "invalidityDate"},
    {"2.5.29.27", "deltaCRLIndicator"},
    {"2.5.29.31", "cRLDistributionPoints"},
    {"2.5.29.32", "certificatePolicies"},
    {"2.5.29.35", "authorityKeyIdentifier"},
    {"2.5.29.37", "extKeyUsage"},
    {"2.5.29.46", "freshestCRL"},
    {"1.3.6.1.5.5.7.1.1", "authorityInfoAccess"},
    {"1.3.6.1.5.5.7.1.3", "qcStatements"},
    {"1.3.6.1.5.5.7.1.11", "subjectInfoAccess"},
    {"1.3.6.1.4.1.99999.1.1.3.1", "domainParameters"},
    {"1.3.6.1.4.1.99999.1.1.3.2", "bitMap"},
    {"1.3.6.1.4.1.99999.1.1.3.3", "privateKeyIdentifier"},
    {"1.3.6.1.4.1.99999.1.1.3.4", "certificateReference"},
    {"1.3.6.1.4.1.99999.1.1.3.5", "signedCertificateReference"},
    {"1.3.6.1.4.1.99999.1.1.3.6", "time"},
};

const Entry kAlgorithms[] = {
    {"1.2.804.2.1.1.1.1.3.1.1", "DSTU 4145 (polynomial basis)"},
    {"1.2.804.2.1.1.1.1.3.1.2", "DSTU 4145 (optimal normal basis)"},
    {"1.2.804.2.1.1.1.1.3.1.1.1.1", "DSTU 4145 (polynomial basis, big-endian key)"},
    {"1.2.804.2.1.1.1.1.3.1.2.1.1", "DSTU 4145 (optimal normal basis, big-endian key)"},
    {"1.2.804.2.1.1.1.1.2.1", "GOST 34.311-95"},
    {"1.2.840.10045.2.1", "ECDSA public key"},
    {"1.2.840.10045.4.3.2", "ECDSA with SHA-256"},
    {"1.2.840.113549.1.1.1", "RSA"},
    {"1.2.840.113549.1.1.11", "RSA with SHA-256"},
};

const Entry kPurposes[] = {
    {"1.3.6.1.5.5.7.3.1", "serverAuth"},
    {"1.3.6.1.5.5.7.3.2", "clientAuth"},
    {"1.3.6.1.5.5.7.3.3", "codeSigning"},
    {"1.3.6.1.5.5.7.3.4", "emailProtection"},
    {"1.3.6.1.5.5.7.3.8", "timeStamping"},
    {"1.3.6.1.5.5.7.3.9", "OCSPSigning"},
    {"1.3.6.1.5.5.7.48.1", "ocsp"},
    {"1.3.6.1.5.5.7.48.2", "caIssuers"},
    {"1.3.6.1.5.5.7.48.3", "timeStamping"},
    {"1.3.6.1.5.5.7.48.5", "caRepository"},
    {"2.5.29.32.0", "anyPolicy"},
};

const char* Find(const Entry* table, size_t n, const std::string& oid) {
  for (size_t i = 0; i < n; ++i) {
    if (oid == table[i].oid) return table[i].name;
  }
  return nullptr;
}

}  // namespace

const char* ExtensionName(const std::string& oid) {
  return Find(kExtensions, sizeof kExtensions / sizeof kExtensions[0], oid);
}

const char* AlgorithmName(const std::string& oid) {
  return Find(kAlgorithms, sizeof kAlgorithms / sizeof kAlgorithms[0], oid);
}

const char* PurposeName(const std::string& oid) {
  return Find(kPurposes, sizeof kPurposes / sizeof kPurposes[0], oid);
}

std::string Described(const std::string& oid, const char* name) {
  return name != nullptr ? std::string(name) + " (" + oid + ")" : oid;
}

}  // namespace qvxtool
