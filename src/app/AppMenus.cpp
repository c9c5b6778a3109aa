#include "app/AppMenus.h"

#include "app/ViewCommands.h"
#include "preferences/ViewOptions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

namespace {

QAction *addAction(QMenu *menu, const QString &label, const QKeySequence &key = {})
{
    QAction *action = menu->addAction(label);
    action->setShortcut(key);
    return action;
}

// One more request: the main window reacts to the change, never the value.
template <typename Get, typename Set>
void request(ViewOptions &options, Get get, Set set)
{
    (options.*set)((options.*get)() + 1);
}

// The caller's action, when it gave one.
auto call(std::function<void()> action)
{
    return [action = std::move(action)] {
        if (action)
            action();
    };
}

// How many characters a label shows, which is what its selection counts:
// rich text counts without its markup.
int shownLength(const QLabel *label)
{
    const Qt::TextFormat format = label->textFormat();
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(label->text())))
        return int(label->text().size());
    QTextDocument document;
    if (format == Qt::MarkdownText)
        document.setMarkdown(label->text());
    else
        document.setHtml(label->text());
    return document.characterCount() - 1;
}

// A label whose text can be selected has no editing slots (its selection
// lives in a private text control), so copy and select all are done here.
// Its text is read-only: the other commands have nothing to act on.
void sendToLabel(QLabel *label, const QByteArray &name)
{
    if (!(label->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)))
        return;
    if (name == "copy" && label->hasSelectedText())
        QGuiApplication::clipboard()->setText(label->selectedText());
    else if (name == "selectAll")
        label->setSelection(0, shownLength(label));
}

} // namespace

bool AppMenus::isReadOnlyText(const QWidget *widget)
{
    if (qobject_cast<const QLabel *>(widget))
        return true;
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->isReadOnly();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->isReadOnly();
    if (auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->isReadOnly();
    return false;
}

bool AppMenus::isMenu(const QWidget *widget)
{
    return qobject_cast<const QMenuBar *>(widget) || qobject_cast<const QMenu *>(widget);
}

QWidget *AppMenus::editTarget() const
{
    QWidget *focus = QApplication::focusWidget();
    return !focus || isMenu(focus) ? m_beforeMenu.data() : focus;
}

void AppMenus::sendTo(QWidget *widget, const char *name)
{
    if (!widget)
        return;
    const QByteArray signature = QByteArray(name) + "()";
    if (widget->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(widget, name);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        sendToLabel(label, name);
}

AppMenus::AppMenus(QMenuBar *bar, ViewOptions &options, PreviewSettings &preview, Actions actions)
    : QObject(bar)
{
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    connect(addAction(file, QStringLiteral("Add Folder…"), QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, &options, [&options] {
                request(options, &ViewOptions::addFolderRequests, &ViewOptions::setAddFolderRequests);
            });
    file->addSeparator();
    connect(addAction(file, QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q)), &QAction::triggered,
            qApp, &QCoreApplication::quit);

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    const struct { const char *label; QKeySequence::StandardKey key; const char *slot; } editing[] = {
        {"Undo", QKeySequence::Undo, "undo"},   {"Redo", QKeySequence::Redo, "redo"},
        {nullptr, {}, nullptr},
        {"Cut", QKeySequence::Cut, "cut"},      {"Copy", QKeySequence::Copy, "copy"},
        {"Paste", QKeySequence::Paste, "paste"}, {"Select All", QKeySequence::SelectAll, "selectAll"},
    };
    QList<QAction *> changingText;
    for (const auto &item : editing) {
        if (!item.label) {
            edit->addSeparator();
            continue;
        }
        const char *slot = item.slot;
        QAction *action = addAction(edit, QString::fromLatin1(item.label), item.key);
        connect(action, &QAction::triggered, this, [this, slot] { sendTo(editTarget(), slot); });
        if (qstrcmp(slot, "copy") != 0 && qstrcmp(slot, "selectAll") != 0)
            changingText.append(action);
    }
    // Text that cannot be changed can only be copied and selected: the other
    // items, offered there, did nothing. Updated as the focus moves, and as
    // the menu opens (a view may have become read-only meanwhile).
    const auto followFocus = [this, changingText] {
        const bool editable = !isReadOnlyText(editTarget());
        for (QAction *action : changingText)
            action->setEnabled(editable);
    };
    // Alt+E gives the focus to the menu bar, the arrows to the menu, and
    // Escape may leave it nowhere: none of these is the text the items
    // act on.
    m_beforeMenu = QApplication::focusWidget();
    connect(qApp, &QApplication::focusChanged, this, [this, followFocus](QWidget *old, QWidget *now) {
        if (isMenu(now) || (!now && isMenu(old)))
            return;
        m_beforeMenu = now;
        followFocus();
    });
    connect(edit, &QMenu::aboutToShow, this, followFocus);
    followFocus();
    edit->addSeparator();
    connect(addAction(edit, QStringLiteral("Preferences…"), QKeySequence(Qt::CTRL | Qt::Key_Comma)),
            &QAction::triggered, this, call(actions.showPreferences));

    new ViewCommands(bar->addMenu(QStringLiteral("&View")), options, preview);

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    connect(addAction(help, QStringLiteral("Send Feedback…"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)),
            &QAction::triggered, &options, [&options] {
                request(options, &ViewOptions::feedbackRequests, &ViewOptions::setFeedbackRequests);
            });
    help->addSeparator();
    connect(addAction(help, QStringLiteral("What's New…")), &QAction::triggered, &options, [&options] {
        request(options, &ViewOptions::changelogRequests, &ViewOptions::setChangelogRequests);
    });
    connect(addAction(help, QStringLiteral("Check for Updates…")), &QAction::triggered, this,
            call(actions.checkForUpdates));
    help->addSeparator();
    connect(addAction(help, QStringLiteral("About Fontlark")), &QAction::triggered, this, call(actions.showAbout));
}
