/*
 * Decides whether an outage alert is sent, turns the text and e-mail settings into at most two
 * recipient addresses, and builds the raw message. wanted is only the quick test. recipients does
 * the real checks: the text leg becomes the phone's digits at the carrier's gateway, and the
 * e-mail leg becomes what plainAddress returns. An unusable number or address adds a sentence to
 * problems instead of a recipient. message then takes those addresses, a sender and the list of
 * down domains, and writes the headers and a CRLF body.
 */
#include "scanner/AlertMail.h"

#include "platform/HostName.h"
#include "scanner/CarrierGateways.h"

#include <QLocale>
#include <QUuid>

bool AlertMail::wanted(const Settings& s, bool carrierChosen)
{
    // The number's form is not checked here; recipients does that and may still end with no
    // address.
    if (s.text && !s.number.isEmpty() && carrierChosen)
        return true;
    return s.email && !s.address.isEmpty();
}

AlertMail::Recipients AlertMail::recipients(const Settings& s)
{
    Recipients r;
    if (s.text && !s.number.isEmpty()) {
        const std::optional<QString> gateway = CarrierGateways::gatewayFor(s.carrier);
        const std::optional<QString> digits = phoneDigits(s.number);
        if (gateway && digits)
            r.to.append(*digits + QLatin1Char('@') + *gateway);
        else if (gateway)
            r.problems.append(QStringLiteral("the phone number \"%1\" is not a phone number").arg(s.number));
    }
    if (s.email && !s.address.isEmpty()) {
        if (const std::optional<QString> address = plainAddress(s.address))
            r.to.append(*address);
        else
            r.problems.append(QStringLiteral("\"%1\" is not a single e-mail address").arg(s.address));
    }
    return r;
}

std::optional<QString> AlertMail::plainAddress(const QString& address)
{
    const QString a = address.trimmed();
    // One "@" exactly: a second one could name a second recipient.
    if (a.isEmpty() || a.size() > 254 || a.count(QLatin1Char('@')) != 1)
        return std::nullopt;
    for (QChar c : a) {
        // Control characters, blanks, DEL and the marks that could start another address, a
        // comment or a quoted part all refuse the whole address.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || QStringView(u",;<>()[]\\\":").contains(c))
            return std::nullopt;
    }
    const qsizetype at = a.indexOf(QLatin1Char('@'));
    const QString local = a.left(at);
    // The local part is at most 64 characters, with no leading or trailing dot and no two dots
    // together.
    if (local.isEmpty() || local.size() > 64 || local.startsWith(QLatin1Char('.')) ||
        local.endsWith(QLatin1Char('.')) || local.contains(QStringLiteral("..")))
        return std::nullopt;
    // The host part is kept only in the form HostName::toAce returns; if that gives nothing, so
    // does the address.
    const std::optional<QString> host = HostName::toAce(a.mid(at + 1));
    if (!host)
        return std::nullopt;
    return local + QLatin1Char('@') + *host;
}

std::optional<QString> AlertMail::phoneDigits(const QString& number)
{
    QString digits;
    const QString n = number.trimmed();
    // A "+" is skipped only as the first character. "+1 (555) 123-4567" gives "15551234567", while
    // "555+1" gives nothing.
    for (qsizetype i = 0; i < n.size(); ++i) {
        const QChar c = n[i];
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        else if (c == u'+' && i == 0)
            continue;
        else if (!QStringView(u" -.()").contains(c))
            return std::nullopt;
    }
    // No digit at all, or more than 20, is no phone number.
    if (digits.isEmpty() || digits.size() > 20)
        return std::nullopt;
    return digits;
}

namespace {

// A header value on one line: the texts come from the settings, which must not add headers.
QByteArray oneLine(const QString& text)
{
    QString t = text;
    // Each CR or LF becomes a blank, so a value can never end its header line early.
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.toUtf8();
}

} // namespace

QByteArray AlertMail::message(const QString& sender,
                              const QStringList& to,
                              const QString& downDomains,
                              const QDateTime& when)
{
    const QLocale c = QLocale::c();
    const QDateTime utc = when.toUTC();
    // The C locale keeps the day and month names in English under any user locale. The time is
    // turned to UTC first, so the offset is always +0000.
    const QByteArray date = c.toString(utc, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + " +0000";
    // With no "@", indexOf gives -1 and mid(0) returns the whole sender.
    const QString senderHost = sender.mid(sender.indexOf(QLatin1Char('@')) + 1);
    const QByteArray messageId =
        "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + oneLine(senderHost) + ">";

    QString body = Lead + QStringLiteral("\r\n") + downDomains;
    // CRLF and a lone CR both become LF first, so the next step cannot turn CRLF into CR CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));

    QByteArray m;
    m += "From: Quillory <" + oneLine(sender) + ">\r\n";
    m += "To: " + oneLine(to.join(QStringLiteral(", "))) + "\r\n";
    m += "Subject: " + Subject.toUtf8() + "\r\n";
    m += "Date: " + date + "\r\n";
    m += "Message-ID: " + messageId + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: 8bit\r\n";
    m += "X-Mailer: QVRY Alert\r\n";
    m += "\r\n";
    m += body.toUtf8() + "\r\n";
    return m;
}
