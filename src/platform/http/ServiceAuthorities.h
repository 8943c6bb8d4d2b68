#pragma once

#include <QList>
#include <QSslCertificate>

// The authorities the program trusts for its web service besides the system's: those of
// serviceCaFile() (core/ServiceOrigin.h), which only a development build takes, else none. A file
// that holds no certificate is logged and adds nothing, so the service is then not reached.
QList<QSslCertificate> serviceAuthorities();
