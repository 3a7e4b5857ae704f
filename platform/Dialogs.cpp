/*
 * Routes every message box, file dialog and colour pick through one replaceable Dialogs object:
 * Qt's modal boxes unless SetDialogs installs another, such as ScriptedDialogs, which records
 * texts and answers from queues. QtDialogs message boxes are application-modal and stay on top. A
 * ClearOfWindowsOnTop filter on each box moves it, with ClearPlace, off the other stay-on-top
 * windows, once when shown and once more when framed. Filter text is converted between the
 * class-library and Qt forms, and the save dialog's default suffix follows the selected filter
 * entry. The ShowMessage shortcuts feed the innermost CapturedMessages on the calling thread, if
 * any, instead of the installed Dialogs.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <optional>

namespace platform {
namespace {

// Created on first use; SetDialogs swaps the pointer held here, so dialogs() refers to whatever is
// installed at the moment of the call.
std::unique_ptr<Dialogs>& Current() {
    static std::unique_ptr<Dialogs> current = std::make_unique<QtDialogs>();
    return current;
}

QString CaptionOrTitle(const QString& caption) {
    return caption.isEmpty() ? QApplication::applicationName() : caption;
}

// Empty entries are dropped: "A (*.a);;;;B (*)" gives two entries.
QStringList FilterEntries(const QString& qtFilter) {
    return qtFilter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
}

// The patterns of one entry of Qt's form: the words inside its last
// parentheses.
QStringList PatternsOf(const QString& entry) {
    // Example: "Helm (*.vlm *.v2)" gives "*.vlm" and "*.v2"; a text with no "(" before a ")" gives
    // none.
    const qsizetype open = entry.lastIndexOf(u'(');
    const qsizetype close = entry.lastIndexOf(u')');
    if (open < 0 || close < open) return {};
    return entry.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
}

// The frame a window manager may draw around a box not yet on the screen.
constexpr QMargins kGuessedFrame{8, 32, 8, 8};

// The windows on the screen that stay on top, other than `self`, by their
// frames.
std::vector<QRect> StayOnTopWindows(const QWidget* self) {
    std::vector<QRect> windows;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != self && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            windows.push_back(w->frameGeometry());
    return windows;
}

// Keeps a box clear of the windows that stay on top: placed once it is on
// the screen with its final size (centred on the window the surveyor was in,
// else on the screen), then raised and given the keyboard, as a window
// manager may put a new window under the one that has the focus; placed once
// more when the window manager has framed it.
class ClearOfWindowsOnTop : public QObject {
  public:
    // Parented to the box, so it dies with it; FOver is a QPointer and reads null if the window it
    // was over is destroyed first.
    ClearOfWindowsOnTop(QWidget* box, QWidget* over) : QObject(box), FBox(box), FOver(over) {
        box->installEventFilter(this);
    }

    // The Show work is deferred to the event loop so the box has its final size. The Move/Resize
    // branch runs only once, the first time a frame is known. Returning false lets every event
    // reach the box.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            QTimer::singleShot(0, this, [this] {
                Place();
                FBox->raise();
                FBox->activateWindow();
            });
        } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
                   !FFramed && FrameKnown()) {
            FFramed = true;
            QTimer::singleShot(0, this, [this] { Place(); });
        }
        return false;
    }

  private:
    // Frame and client geometry stay equal until the window manager has added its frame.
    bool FrameKnown() const { return FBox->frameGeometry() != FBox->geometry(); }

    void Place() {
        const QScreen* screen = FOver ? FOver->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect available = screen->availableGeometry();
        const QRect around = FOver && FOver->isVisible() ? FOver->frameGeometry() : available;
        const bool known = FrameKnown();
        // Example: a 300x100 client area with no frame known is measured as 316x140 with the
        // guessed margins.
        QRect outer = known ? FBox->frameGeometry() : FBox->geometry().marginsAdded(kGuessedFrame);
        outer.moveCenter(around.center());
        const QRect place = ClearPlace(outer, StayOnTopWindows(FBox), available);
        // Without a frame known Qt places the client area.
        FBox->move(known ? place.topLeft()
                         : place.topLeft() + QPoint(kGuessedFrame.left(), kGuessedFrame.top()));
    }

    QWidget* FBox;
    QPointer<QWidget> FOver;
    bool FFramed = false;
};

}  // namespace

// Example: screen (0,0,1920,1080), preferred (760,490,400x100), one window at x 700..999 across
// the full height. The candidates for x are 0, 1520, 1000, 300 and 760. The nearest clear place is
// (1000,490), at squared distance 57600.
QRect ClearPlace(QRect preferred, const std::vector<QRect>& avoid, QRect screen) {
    const auto clear = [&avoid](const QRect& r) {
        return std::none_of(avoid.begin(), avoid.end(),
                            [&r](const QRect& w) { return w.intersects(r); });
    };
    if (clear(preferred)) return preferred;
    // Every place on the screen where the box's edge lines up with a window
    // to avoid or with the screen's edge, nearest to the preferred one.
    std::vector<int> xs{screen.left(), screen.right() + 1 - preferred.width()};
    std::vector<int> ys{screen.top(), screen.bottom() + 1 - preferred.height()};
    for (const QRect& w : avoid) {
        xs.insert(xs.end(), {w.right() + 1, w.left() - preferred.width()});
        ys.insert(ys.end(), {w.bottom() + 1, w.top() - preferred.height()});
    }
    // The preferred coordinates are candidates too, so the box can move along one axis only.
    xs.push_back(preferred.left());
    ys.push_back(preferred.top());
    std::optional<QRect> best;
    // The squared distance of int offsets can exceed int, so long long is used.
    long long bestDistance = LLONG_MAX;
    for (const int x : xs) {
        for (const int y : ys) {
            const QRect r(QPoint(x, y), preferred.size());
            // If no candidate is both on screen and clear, the preferred place is returned even
            // though it is covered.
            if (!screen.contains(r) || !clear(r)) continue;
            const long long dx = x - preferred.left(), dy = y - preferred.top();
            if (dx * dx + dy * dy < bestDistance) {
                bestDistance = dx * dx + dy * dy;
                best = r;
            }
        }
    }
    return best.value_or(preferred);
}

QString QtFileFilter(const QString& vclFilter) {
    if (!vclFilter.contains(u'|')) return vclFilter;
    const QStringList parts = vclFilter.split(u'|');
    QStringList entries;
    // Parts come in pairs. An odd final description has no pattern part and gets "*". Example:
    // "Text|*.txt; *.log" becomes "Text (*.txt *.log)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QStringList patterns;
        if (i + 1 < parts.size()) {
            for (QString pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
                pattern = pattern.trimmed();
                if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
                if (!pattern.isEmpty()) patterns << pattern;
            }
        }
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        entries << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return entries.join(QStringLiteral(";;"));
}

QString DefaultSuffixOf(const QString& qtFilterEntry) {
    const QStringList patterns = PatternsOf(qtFilterEntry);
    // Only the first pattern counts. "*.tar.gz" and "*.v?m" give an empty suffix, as does "*".
    if (patterns.isEmpty() || !patterns.first().startsWith(QStringLiteral("*."))) return {};
    const QString suffix = patterns.first().mid(2);
    for (const QChar c : suffix)
        if (c == u'*' || c == u'?' || c == u'[' || c == u'.') return {};
    return suffix;
}

std::unique_ptr<QFileDialog> NewSaveDialog(QWidget* parent, const QString& caption,
                                           const QString& folder, const QString& filter) {
    auto dialog = std::make_unique<QFileDialog>(parent, caption, folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The filters must be set before selectedNameFilter is read, so the first suffix comes from
    // the entry selected at that point.
    if (!filter.isEmpty()) dialog->setNameFilters(FilterEntries(filter));
    QFileDialog* raw = dialog.get();
    dialog->setDefaultSuffix(DefaultSuffixOf(raw->selectedNameFilter()));
    // The connection's context is the dialog itself, so the lambda's raw pointer is never used
    // after the dialog is gone.
    QObject::connect(raw, &QFileDialog::filterSelected, raw, [raw](const QString& entry) {
        raw->setDefaultSuffix(DefaultSuffixOf(entry));
    });
    return dialog;
}

void QtDialogs::ShowMessage(const QString& text) {
    MessageBox(text, QString(), mbOK, iconInformation);
}

int QtDialogs::MessageBox(const QString& text, const QString& caption, int buttons, int icon) {
    // A question is never hidden under a window that stays on top: it stays
    // on top itself, of no window of its own, where a window manager keeps a
    // dialog with its owner's layer.
    QWidget* over = QApplication::activeWindow();
    // No parent widget: the active window is used only to place the box.
    QMessageBox box(nullptr);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Owned by the box as its QObject child and deleted with it when the box leaves scope.
    new ClearOfWindowsOnTop(&box, over);
    box.setWindowTitle(CaptionOrTitle(caption));
    box.setText(text);
    // An unknown icon code, iconNone included, leaves the box without an icon.
    switch (icon) {
        case iconError: box.setIcon(QMessageBox::Critical); break;
        case iconQuestion: box.setIcon(QMessageBox::Question); break;
        case iconWarning: box.setIcon(QMessageBox::Warning); break;
        case iconInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    // mbOK and any unknown code give an OK button alone.
    switch (buttons) {
        case mbOKCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case mbYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case mbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    // Any other result, OK included, maps to idOK.
    switch (box.exec()) {
        case QMessageBox::Yes: return idYes;
        case QMessageBox::No: return idNo;
        case QMessageBox::Cancel: return idCancel;
        default: return idOK;
    }
}

QString QtDialogs::OpenFileName(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

SaveChoice QtDialogs::SaveFile(const QString& caption, const QString& folder,
                               const QString& filter) {
    const std::unique_ptr<QFileDialog> dialog =
        NewSaveDialog(QApplication::activeWindow(), caption, folder, filter);
    // A cancel gives a default SaveChoice: empty name, no filter, index 0.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    SaveChoice choice;
    choice.fileName = dialog->selectedFiles().first();
    choice.selectedFilter = dialog->selectedNameFilter();
    // indexOf gives -1 for an entry not in the list, so that case yields 0; the first entry yields
    // 1.
    choice.filterIndex = static_cast<int>(FilterEntries(filter).indexOf(choice.selectedFilter)) + 1;
    return choice;
}

void ScriptedDialogs::ShowMessage(const QString& text) { messages << text; }

// Only the text is recorded; the caption, buttons and icon are ignored.
int ScriptedDialogs::MessageBox(const QString& text, const QString&, int, int) {
    messages << text;
    if (answers.empty()) return idOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

QString ScriptedDialogs::OpenFileName(const QString& caption, const QString& folder,
                                      const QString& filter) {
    fileDialogs.push_back({caption, folder, filter});
    if (fileNames.empty()) return {};
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

SaveChoice ScriptedDialogs::SaveFile(const QString& caption, const QString& folder,
                                     const QString& filter) {
    // The filter index is taken from its queue before the name, so it is used up even when the
    // name queue is empty and the save reads as cancelled.
    int index = 1;
    if (!filterIndexes.empty()) {
        index = filterIndexes.front();
        filterIndexes.pop_front();
    }
    SaveChoice choice;
    // Going through OpenFileName records this save in fileDialogs and takes its name from the same
    // fileNames queue.
    choice.fileName = OpenFileName(caption, folder, filter);
    if (choice.fileName.isEmpty()) return {};
    const QStringList entries = FilterEntries(filter);
    choice.filterIndex = index;
    // An index outside 1..entry count is still returned as filterIndex, but with an empty
    // selectedFilter.
    if (index >= 1 && index <= entries.size()) choice.selectedFilter = entries[index - 1];
    return choice;
}

long long QtDialogs::PickColor(std::uint32_t initialBgr) {
    // The low byte is red: 0x0000FF00 opens on pure green.
    const QColor initial(initialBgr & 0xFF, (initialBgr >> 8) & 0xFF, (initialBgr >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(initial, QApplication::activeWindow());
    if (!chosen.isValid()) return -1;
    // Packs into the same 0x00BBGGRR layout, at most 0xFFFFFF, so a pick cannot equal the -1 of a
    // cancel.
    return static_cast<long long>(chosen.red()) | (chosen.green() << 8) | (chosen.blue() << 16);
}

long long ScriptedDialogs::PickColor(std::uint32_t) {
    // Queued values are returned unchanged, without checking their range.
    if (colors.empty()) return -1;
    const long long color = colors.front();
    colors.pop_front();
    return color;
}

Dialogs& dialogs() { return *Current(); }

std::unique_ptr<Dialogs> SetDialogs(std::unique_ptr<Dialogs> replacement) {
    // The returned previous object now belongs to the caller.
    if (!replacement) replacement = std::make_unique<QtDialogs>();
    std::swap(Current(), replacement);
    return replacement;
}

namespace {
// The innermost live capture on this thread; each capture keeps the one it hid.
thread_local CapturedMessages* t_capture = nullptr;
}  // namespace

// Captures nest as a stack: the newest takes the texts, and its destructor brings back the one
// before, so they must end in reverse order of creation.
CapturedMessages::CapturedMessages() : outer_(t_capture) { t_capture = this; }
CapturedMessages::~CapturedMessages() { t_capture = outer_; }

void ShowMessage(const QString& text) {
    if (t_capture)
        t_capture->texts.push_back(text);
    else
        dialogs().ShowMessage(text);
}
// The bytes are read as UTF-8.
void ShowMessage(const std::string& utf8) { ShowMessage(QString::fromStdString(utf8)); }

}  // namespace platform
