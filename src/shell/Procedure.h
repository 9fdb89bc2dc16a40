#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quorvel {

class Dialogs;

// Carries out the numbered steps of one reporting procedure. A step that fails, directly or in
// anything it calls, is reported with the procedure's location text and the step's label, and
// the procedure goes on with its next step; a command therefore reads as its list of steps:
//
//     Procedure steps = procedure(u"PushButton4_Click");
//     steps.step(100, [&] { ListView2->removeAllRows(); });
class Procedure final
{
public:
    // Reports failures through dialogs, owned by owner, quoting location.
    Procedure(Dialogs &dialogs, QWidget *owner, QString location);
    Q_DISABLE_COPY_MOVE(Procedure)

    // Runs body as the line labelled label; true when it completed, false when it failed and was
    // reported (what it was computing keeps its old value).
    bool step(int label, const std::function<void()> &body);

    // Runs body as a further statement of the line labelled last.
    bool step(const std::function<void()> &body);

    // The test of a condition with a block: a test that fails is reported and counts as held, so
    // the block runs.
    bool blockTest(int label, const std::function<bool()> &condition);

    // The test of a one-line condition: a test that fails is reported and counts as not held, so
    // its action is skipped.
    bool lineTest(int label, const std::function<bool()> &condition);

    // The label of the line now running; 0 before the first.
    int label() const;

    // How many failures have been reported so far.
    int failures() const;

private:
    bool run(const std::function<void()> &body);

    Dialogs &m_dialogs;
    QWidget *m_owner;
    QString m_location;
    int m_label = 0;
    int m_failures = 0;
};

} // namespace quorvel
