/*
 * Hashes a build, joins the digest to a version number in one message, and signs or checks that
 * message with Ed25519 through libsodium. Signing and checking both take their bytes from
 * signedMessage, so they cannot drift apart. The remaining functions turn keys and signatures into
 * hexadecimal and back, refusing text of the wrong length.
 */
#include "web/build_signature.h"

#include <sodium.h>

#include <cstring>

namespace qv::web::signing {
namespace {

// The header reserves the digest state as 384 raw bytes and so needs no sodium.h; a libsodium with
// a larger state stops the build here instead of overrunning the buffer.
static_assert(sizeof(crypto_generichash_state) <= 384, "digest state does not fit");
static_assert(crypto_sign_PUBLICKEYBYTES == 32 && crypto_sign_SECRETKEYBYTES == 64 && crypto_sign_BYTES == 64);

// Part of every signed message: changing it makes all earlier signatures fail.
constexpr std::string_view Domain = "quorvanta-build-v1";

// The publisher's Ed25519 public key.
constexpr std::string_view BuiltInKeyHex = "bac1d1b7099b683ef26532c6ef826ce334465db5cba2be2b742471702c3168d6";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Wants exactly two digits per byte, high half first: "1f" gives 1 * 16 + 15 = 31. One bad digit
// refuses the whole text.
template <std::size_t N>
std::optional<std::array<unsigned char, N>> parseHex(std::string_view hex) {
  if (hex.size() != 2 * N) return std::nullopt;
  std::array<unsigned char, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    const int high = hexDigit(hex[2 * i]);
    const int low = hexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return bytes;
}

crypto_generichash_state* stateOf(unsigned char* raw) { return reinterpret_cast<crypto_generichash_state*>(raw); }

}  // namespace

bool startSodium() { return sodium_init() >= 0; }

// The result is dereferenced unchecked, so the constant must stay exactly 64 hexadecimal digits.
PublicKey builtInPublicKey() { return *parseHex<32>(BuiltInKeyHex); }

// No key is used. The output length set here must equal the one finish() asks for, hence Digest's
// size in both.
DigestBuilder::DigestBuilder() { crypto_generichash_init(stateOf(state_), nullptr, 0, Digest{}.size()); }

void DigestBuilder::add(std::string_view bytes) {
  crypto_generichash_update(stateOf(state_), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Finalising uses up the state; further data needs a new builder.
Digest DigestBuilder::finish() {
  Digest digest{};
  crypto_generichash_final(stateOf(state_), digest.data(), digest.size());
  return digest;
}

Digest digestOf(std::string_view bytes) {
  DigestBuilder builder;
  builder.add(bytes);
  return builder.finish();
}

// The NUL after the version ends its digits, so a digest byte that looks like a digit cannot
// extend the number. For version 12 the message has 18 + 1 + 2 + 1 + 64 = 86 bytes.
std::string signedMessage(int version, const Digest& digest) {
  std::string message(Domain);
  message.push_back('\0');
  message += std::to_string(version);
  message.push_back('\0');
  message.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  return message;
}

Signature sign(const SecretKey& key, int version, const Digest& digest) {
  const std::string message = signedMessage(version, digest);
  Signature signature{};
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), key.data());
  return signature;
}

bool verify(const PublicKey& key, const Signature& signature, int version, const Digest& digest) {
  const std::string message = signedMessage(version, digest);
  return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.data()) == 0;
}

bool verifyAny(const std::vector<PublicKey>& keys, const Signature& signature, int version, const Digest& digest) {
  for (const PublicKey& key : keys)
    if (verify(key, signature, version, digest)) return true;
  return false;
}

// Byte 167 gives "a7": 167 >> 4 is 10, 167 & 15 is 7.
std::string hexOf(const unsigned char* bytes, std::size_t size) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    hex.push_back(Digits[bytes[i] >> 4]);
    hex.push_back(Digits[bytes[i] & 15]);
  }
  return hex;
}

std::string signatureFileText(const Signature& signature) { return hexOf(signature) + "\n"; }

// CR LF is tested first: removing only the line feed would leave 129 characters, which parseHex
// refuses.
std::optional<Signature> parseSignatureFile(std::string_view text) {
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") text.remove_suffix(2);
  else if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return parseHex<64>(text);
}

std::optional<PublicKey> parsePublicKey(std::string_view hex) { return parseHex<32>(hex); }

std::optional<SecretKey> parseSecretKey(std::string_view hex) { return parseHex<64>(hex); }

KeyList parseKeyList(std::string_view text) {
  KeyList list;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
      ++i;
      continue;
    }
    // Separators and "#" were handled above, so the token has at least one character and the outer
    // loop moves on.
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n' &&
           text[i] != ',' && text[i] != '#')
      ++i;
    if (const std::optional<PublicKey> key = parsePublicKey(text.substr(start, i - start)))
      list.keys.push_back(*key);
    else
      ++list.rejected;
  }
  return list;
}

void generateKeyPair(PublicKey& publicKey, SecretKey& secretKey) {
  crypto_sign_keypair(publicKey.data(), secretKey.data());
}

// In libsodium's format the secret key's last 32 bytes are the public key, so this copies and
// computes nothing.
PublicKey publicKeyOf(const SecretKey& secretKey) {
  PublicKey key{};
  crypto_sign_ed25519_sk_to_pk(key.data(), secretKey.data());
  return key;
}

}  // namespace qv::web::signing
