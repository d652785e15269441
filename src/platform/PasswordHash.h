#pragma once

#include <QString>

// The access-lock password as it is kept: "pbkdf2-sha256$<iterations>$<salt>$<hash>" with a
// random salt (base64). An older library holds the password itself; such a text is still
// accepted by verify() and is upgraded by hashing it.
class PasswordHash
{
public:
    static constexpr int DefaultIterations = 100000;

    // A new salted hash of password; the empty password stays the empty text (no lock password).
    static QString hash(const QString& password, int iterations = DefaultIterations);
    // True when stored is a hash made by hash().
    static bool isHashed(const QString& stored);
    // Compares exactly; a stored plain password (older library) is compared as it stands.
    static bool verify(const QString& typed, const QString& stored);
    // The stored text in hashed form: hashes a plain password, keeps a hash as it is.
    static QString upgraded(const QString& stored);
};
