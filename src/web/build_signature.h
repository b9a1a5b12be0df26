#pragma once
// Signed program builds: a detached Ed25519 signature over a fixed domain
// text, the build's version and a BLAKE2b-512 digest of its bytes. A build
// signed for one version never passes as another, and the client checks the
// bytes in memory before anything of them is written where it could run.
//
// The signature file ("Quorvanta.exe.sig") is the 64-byte signature as 128
// lower-case hexadecimal digits and a line feed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::web::signing {

using PublicKey = std::array<unsigned char, 32>;
using SecretKey = std::array<unsigned char, 64>;
using Signature = std::array<unsigned char, 64>;
using Digest = std::array<unsigned char, 64>;

// libsodium must be started once before any of these; false when it cannot.
bool startSodium();

// The publisher's key every client trusts. Its secret key is kept by the
// publisher, never in the source tree.
PublicKey builtInPublicKey();

// The digest of a build's bytes, in one piece or fed in parts.
Digest digestOf(std::string_view bytes);
class DigestBuilder {
 public:
  DigestBuilder();
  void add(std::string_view bytes);
  Digest finish();

 private:
  alignas(64) unsigned char state_[384];
};

// The text that is signed: "quorvanta-build-v1", NUL, the version in
// decimal, NUL, the digest.
std::string signedMessage(int version, const Digest& digest);

Signature sign(const SecretKey& key, int version, const Digest& digest);
// True when `signature` is valid for the version and digest under `key`.
bool verify(const PublicKey& key, const Signature& signature, int version, const Digest& digest);
// True when some key of `keys` accepts it.
bool verifyAny(const std::vector<PublicKey>& keys, const Signature& signature, int version, const Digest& digest);

// The signature file's text, and its reading: exactly 128 hexadecimal digits,
// optionally followed by one line feed (or CR LF).
std::string signatureFileText(const Signature& signature);
std::optional<Signature> parseSignatureFile(std::string_view text);

// Keys as hexadecimal text.
std::string hexOf(const unsigned char* bytes, std::size_t size);
template <std::size_t N>
std::string hexOf(const std::array<unsigned char, N>& bytes) {
  return hexOf(bytes.data(), N);
}
std::optional<PublicKey> parsePublicKey(std::string_view hex);
std::optional<SecretKey> parseSecretKey(std::string_view hex);

// A list of extra trusted keys: hexadecimal public keys separated by blanks,
// commas or line breaks; "#" starts a comment to the end of its line. Tokens
// that are not a key are skipped and counted.
struct KeyList {
  std::vector<PublicKey> keys;
  int rejected = 0;
};
KeyList parseKeyList(std::string_view text);

// A new key pair.
void generateKeyPair(PublicKey& publicKey, SecretKey& secretKey);
// The public half of a secret key.
PublicKey publicKeyOf(const SecretKey& secretKey);

}  // namespace qv::web::signing
