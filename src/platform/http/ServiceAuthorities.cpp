/*
 * Loads the extra certificate authorities from the PEM file that serviceCaFile() names; without
 * such a file the list is empty.
 */
#include "ServiceAuthorities.h"

#include "HttpLog.h"
#include "core/ServiceOrigin.h"

QList<QSslCertificate> serviceAuthorities()
{
    const std::optional<std::string> file = serviceCaFile();
    if (!file) {
        return {};
    }
    // FixedString takes the path literally, so wildcard characters in it match no other files.
    QList<QSslCertificate> authorities =
        QSslCertificate::fromPath(QString::fromStdString(*file),
                                  QSsl::Pem,
                                  QSslCertificate::PatternSyntax::FixedString);
    if (authorities.isEmpty()) {
        qCWarning(lcHttp)
            << "the service's certificate authority file holds no certificate; it is ignored";
    }
    return authorities;
}
