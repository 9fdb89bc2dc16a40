#pragma once

#include <QString>
#include <QStringView>

class QWidget;

namespace quorvel {

class Dialogs;

// The location text of a reporting procedure: "in " + tag + date stamp + "." + object + "." +
// procedure + " ".
QString locationText(QStringView tag, QStringView object, QStringView procedure);

// The address that error reports ask the user to write to (a build setting).
QString supportAddress();

// The message of the uniform error report: description, CR LF, location, "at line ", label, two
// CRs, and the request to e-mail a screenshot to address.
QString errorReportText(const QString &description, const QString &location, int label,
                        const QString &address = supportAddress());

// Shows the uniform error report (title "Application Error", warning icon, OK) and returns when
// the user has pressed OK.
void ReportError(Dialogs &dialogs, QWidget *owner, const QString &description,
                 const QString &location, int label);

} // namespace quorvel
