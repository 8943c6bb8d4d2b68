/*
 * Prints errors and responses readably in failed expectations, giving a body's size instead of its
 * content.
 */
#include "TransportFixture.h"

void PrintTo(const HttpError &error, std::ostream *out)
{
    *out << kindName(error.kind) << " (" << error.message << ")";
}

void PrintTo(const HttpResponse &response, std::ostream *out)
{
    *out << "status " << response.status << " with " << response.body.size() << " body bytes";
}
