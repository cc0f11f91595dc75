#pragma once

#include <QString>

namespace tav {

// Salted SHA-256 key, AES-256-CBC whose final partial block is XORed with the encrypted chaining
// value (ciphertext as long as the text), Base64 of salt + vector + ciphertext with CR LF every
// 76 characters. Never throws: failures give empty text. A wrong key gives a wrong text.
QString EncryptString(const QString& plain, const QString& key);
QString DecryptString(const QString& text, const QString& key);

// Byte level forms (the texts are the platform's local 8-bit encoding of the above).
QByteArray EncryptBytes(const QByteArray& plain, const QByteArray& key);
QByteArray DecryptBytes(const QByteArray& base64, const QByteArray& key);

// Opens and sets up libcrypto now, as the first cipher call would. Whatever else uses libcrypto
// (libcurl) calls it first, so that the process's libcrypto is set up the cipher's way.
void LoadCryptoLibrary();

} // namespace tav
