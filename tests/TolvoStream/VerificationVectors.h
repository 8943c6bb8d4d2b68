#pragma once

#include <string>
#include <vector>

#include "core/Bytes.h"
#include "core/Json.h"

// The known answers of vectors/verification.json, computed apart from the program by
// vectors/make-verification-vectors.py.
struct VerificationCase
{
    std::string name;
    Bytes secret;
    std::string secretBase64;
    std::string offer;
    std::string answer;
    std::string rendezvousID;
    std::string macTag;
    std::string carTag;
    std::string checkNumber;
};

struct VerificationVectors
{
    Json labels; // by role: "rendezvous", "proofKey", "proofPrefix", "checkNumber"
    std::vector<VerificationCase> cases;
};

const VerificationVectors &verificationVectors();
