// The autopilot's step queue.
#include "desktop/Autopilot.h"

#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cstdlib>
#include <deque>

namespace desk {

namespace {

// The queue is shared by every window of the process. Active records that steps were set; steps
// holds those not yet taken, so a later window continues where an earlier one stopped.
struct Queue {
    bool active = false;
    std::deque<Step> steps;
};

// Splits on ';' and skips empty parts. "text=12:abc" gives verb "text", id 12 and value "abc". For
// grab the whole rest after '=' is the value, so a path may hold ':'. An id that is no number
// becomes 0, and only the verb is trimmed.
std::deque<Step> Parse(const QString& text) {
    std::deque<Step> steps;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        Step s;
        int eq = part.indexOf(QLatin1Char('='));
        s.verb = (eq < 0 ? part : part.left(eq)).trimmed();
        QString rest = eq < 0 ? QString() : part.mid(eq + 1);
        if (s.verb == QLatin1String("grab")) {
            s.value = rest;
        } else {
            int colon = rest.indexOf(QLatin1Char(':'));
            s.id = (colon < 0 ? rest : rest.left(colon)).toInt();
            s.value = colon < 0 ? QString() : rest.mid(colon + 1);
        }
        steps.push_back(s);
    }
    return steps;
}

Queue& TheQueue() {
    // The environment variable is read once, on first use of the queue. An unset or empty variable
    // leaves the autopilot inactive with no steps.
    static Queue q = [] {
        Queue init;
        if (const char* env = std::getenv("XMIV_DESKTOP_STEPS"); env && *env) {
            init.active = true;
            init.steps = Parse(QString::fromUtf8(env));
        }
        return init;
    }();
    return q;
}

}  // namespace

bool AutopilotActive() { return TheQueue().active; }

bool NextStep(Step& step) {
    Queue& q = TheQueue();
    if (q.steps.empty()) return false;
    step = q.steps.front();
    q.steps.pop_front();
    return true;
}

void SetSteps(const QString& text) {
    Queue& q = TheQueue();
    // Replaces whatever steps were left, so setting new steps drops the old ones.
    q.active = !text.isEmpty();
    q.steps = Parse(text);
}

bool GrabTo(QWidget* widget, const QString& path) {
    return widget && widget->grab().save(path, "PNG");
}

void RunStepsLater(QWidget* window, std::function<bool(const Step&)> perform, std::function<bool()> ended,
                   std::function<void()> exhausted) {
    if (!AutopilotActive()) return;
    QPointer<QWidget> guard(window);
    // Runs on a later turn of the event loop, after the window was shown. The guard stops the loop
    // once the window is destroyed, and ended() stops it with the remaining steps left for the
    // next window.
    QTimer::singleShot(0, window, [guard, perform, ended, exhausted]() {
        while (guard && !ended()) {
            Step step;
            if (!NextStep(step)) {
                exhausted();
                return;
            }
            // Grab steps are handled here for every window, so perform never sees them. A picture
            // that cannot be saved does not stop the steps.
            if (step.verb == QLatin1String("grab")) {
                GrabTo(guard, step.value);
                continue;
            }
            perform(step);
        }
    });
}

}  // namespace desk
