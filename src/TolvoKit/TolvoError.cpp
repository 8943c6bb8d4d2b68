/*
 * Pairs each error case with its text: `server` takes the caller's words and the other four a
 * fixed phone text, and the private constructor keeps outside code from mixing a case with the
 * wrong sentence.
 */
#include "TolvoError.h"

#include "PhoneTexts.h"

TolvoError::TolvoError(Case kind, std::string description)
    : Failure(std::move(description))
    , m_kind(kind)
{}

TolvoError TolvoError::server(std::string text)
{
    return {Case::server, std::move(text)};
}

TolvoError TolvoError::unauthorized()
{
    return {Case::unauthorized, std::string(phoneTexts::unauthorized)};
}

TolvoError TolvoError::codeExpired()
{
    return {Case::codeExpired, std::string(phoneTexts::codeExpired)};
}

TolvoError TolvoError::rateLimited()
{
    return {Case::rateLimited, std::string(phoneTexts::rateLimited)};
}

TolvoError TolvoError::network()
{
    return {Case::network, std::string(phoneTexts::network)};
}
