// The demo window, driven as a user drives it: real clicks on the buttons,
// real keys in the boxes, and the real labels and selection read back. The
// message hooks are replaced, so errors and reports are collected, not shown.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <memory>
#include <string>
#include <vector>

#include <gleaner/Dialogs.h>

#include "MessageBoxes.h"
#include "UTest.h"

namespace {

// The three meta tags of the sample page as the component sees them.
const QByteArray kTag1 = "<meta http-equiv=\"Content-Type\"\r\n"
                         "      content=\"text/html; charset=iso-8859-1\">";
// Line breaks are CR LF and \xe4 is the single Latin-1 byte of "ä", so these constants compare
// byte for byte with the component's text. The escape ends after two digits because the "s" that
// follows is not a hex digit.
const QByteArray kTag2 = "<meta name=\"description\"\r\n"
                         "      content=\"\r\n"
                         "A sample page to try Gleaner on: it finds the word K\xe4se whatever its case,\r\n"
                         "and every match of a pattern, overlapping and nested ones included.\">";
const QByteArray kTag3 = "<meta name=\"keywords\" content=\"wildcard, search, pattern, every match, case folding\">";

// The report for the preset pattern, whose lines end in a lone CR. Each letter of "meta" is a part
// of its own. The set [ ,#13,#10] comes back sorted as 10, 13, 32, and the negated set [!,>] as
// all byte values except 62, hence the two ranges around it.
const QByteArray kPresetReport =
    "Pattern definition\r\r"
    "1. part: count: 1; chars: [#60]\r"
    "2. part: count: multiple; chars: [#10,#13,#32]\r"
    "3. part: count: 1; chars: [#109]\r"
    "4. part: count: 1; chars: [#101]\r"
    "5. part: count: 1; chars: [#116]\r"
    "6. part: count: 1; chars: [#97]\r"
    "7. part: count: multiple; chars: [#0..#61,#63..#255]\r"
    "8. part: count: 1; chars: [#62]\r";

QByteArray bytes(const std::string& text) { return QByteArray::fromStdString(text); }

}  // namespace

// Qt Test runs init() and cleanup() around each test and each data row, so every row starts with a
// new window and empty message lists. The message handlers are installed once for the whole run
// and write into this object. Tests act through click(), edit() and memo(), then compare the
// labels, the buttons, the selection and the component's own state.
class DemoWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void layout_data();
  void layout();
  void windowAndBoxes();
  void tabOrder();
  void startUp();
  void samplePage();
  void metaTags_data();
  void metaTags();
  void presetReport();
  void noMatch_data();
  void noMatch();
  void emptyPattern_data();
  void emptyPattern();
  void emptyText();
  void badPattern();
  void typingAfterSearch_data();
  void typingAfterSearch();
  void nonAsciiKeys();

 private:
  template <class T>
  T* control(const char* name) const {
    // findChild matches object name and type together, so the names here are the objectName values
    // of the form's controls, and a control of another type is not found.
    return form->findChild<T*>(QLatin1String(name));
  }
  QPlainTextEdit* memo() const { return control<QPlainTextEdit>("Memo1"); }
  QLineEdit* edit() const { return control<QLineEdit>("Edit1"); }
  QString label(const char* name) const { return control<QLabel>(name)->text(); }
  void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
  QStringList enabledButtons() const;
  // The selection as the component counts it: Latin-1, CR LF line breaks.
  QByteArray selectedBytes() const;
  bool caretInView() const;
  void setSelection(int start, int end);

  // Rebuilt by init() and destroyed by cleanup(); pointers from control() are valid only within
  // one test.
  std::unique_ptr<TTestForm> form;
  std::vector<std::string> informations;
  QStringList errors;
  gleaner::InformationHandler previousInformationHandler;
  gleaner::demo::ErrorHandler previousErrorHandler;
};

void DemoWindowTest::initTestCase() {
  // The lambdas capture this, so they must not stay installed longer than this object lives. The
  // handlers they displace are kept for cleanupTestCase().
  previousInformationHandler =
      gleaner::setInformationHandler([this](const std::string& message) { informations.push_back(message); });
  previousErrorHandler = gleaner::demo::setErrorHandler([this](const QString& message) { errors << message; });
}

void DemoWindowTest::cleanupTestCase() {
  gleaner::setInformationHandler(previousInformationHandler);
  gleaner::demo::setErrorHandler(previousErrorHandler);
}

void DemoWindowTest::init() {
  // A handler that is not wired, or wired by name to a missing slot, only
  // warns at run time; so does a selection outside the text.
  QTest::failOnWarning(QRegularExpression(
      QStringLiteral("No such (slot|signal)|QObject::connect|connectSlotsByName|QTextCursor|out of range")));
  // Emptied before the form is built, so that a message raised during construction is still there
  // for startUp() to notice.
  informations.clear();
  errors.clear();
  form = std::make_unique<TTestForm>();
  form->show();
  // QApplication::focusWidget() is null while no window of the application is active, so the focus
  // checks depend on waiting here. If activation fails, the test is not run.
  QApplication::setActiveWindow(form.get());
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void DemoWindowTest::cleanup() { form.reset(); }

QStringList DemoWindowTest::enabledButtons() const {
  QStringList names;
  // The names come out in this fixed order, left to right on the form, whatever the tab order;
  // expected lists must use the same order.
  for (const char* name : {"sp", "ff", "fp", "fn", "fl"})
    if (control<QPushButton>(name)->isEnabled()) names << QLatin1String(name);
  return names;
}

QByteArray DemoWindowTest::selectedBytes() const {
  QString text = memo()->textCursor().selectedText();
  // QTextCursor returns a block break as U+2029, which Latin-1 cannot hold, so it has to become CR
  // LF before the conversion.
  text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
  return text.toLatin1();
}

bool DemoWindowTest::caretInView() const {
  // cursorRect() is given in viewport coordinates, so it is compared with the viewport's rectangle
  // and not with that of the whole box. The caret must be visible in full.
  return memo()->viewport()->rect().contains(memo()->cursorRect());
}

void DemoWindowTest::setSelection(int start, int end) {
  // textCursor() returns a copy, so nothing changes until it is set back. The anchor stays at
  // start and the caret goes to end; both count document positions, where a line break is one.
  QTextCursor cursor = memo()->textCursor();
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  memo()->setTextCursor(cursor);
}

void DemoWindowTest::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("bold");

  // Labels size themselves to their caption, so their width is checked apart.
  auto row = [](const char* name, const char* kind, QRect geometry, const char* caption, bool enabled = true,
                bool bold = false) {
    QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << geometry
                        << QString::fromLatin1(caption) << enabled << bold;
  };
  // A width of 0 means "as wide as the size hint" to layout(). Label5 and Label6 start without a
  // caption and are checked for a fixed width of 5 instead.
  row("Label1", "QLabel", {224, 608, 0, 16}, "active match:");
  row("Label2", "QLabel", {16, 16, 0, 16}, "Text to search Pattern in:");
  row("Label3", "QLabel", {16, 516, 0, 16}, "Pattern:");
  row("Label4", "QLabel", {16, 608, 0, 16}, "match count:");
  row("Label5", "QLabel", {104, 608, 5, 16}, "", true, true);
  row("Label6", "QLabel", {312, 608, 5, 16}, "", true, true);
  row("Edit1", "QLineEdit", {72, 512, 521, 24}, "<*[ ,#13,#10]meta*[!,>]>");
  row("ff", "QPushButton", {152, 560, 104, 25}, "find first");
  row("Memo1", "QPlainTextEdit", {16, 40, 577, 449}, "");
  // The four buttons marked false depend on a search having been made; startUp() checks the same
  // state through enabledButtons().
  row("fn", "QPushButton", {376, 560, 104, 25}, "find next", false);
  row("sp", "QPushButton", {40, 560, 104, 25}, "show pattern", false);
  row("fp", "QPushButton", {264, 560, 104, 25}, "find previous", false);
  row("fl", "QPushButton", {488, 560, 104, 25}, "find last", false);
}

void DemoWindowTest::layout() {
  QFETCH(QString, name);
  QFETCH(QString, kind);
  QFETCH(QRect, geometry);
  QFETCH(QString, caption);
  QFETCH(bool, enabled);
  QFETCH(bool, bold);

  QWidget* widget = form->findChild<QWidget*>(name);
  QVERIFY(widget);
  // The control must sit directly on the form, since pos() is relative to the parent and would
  // mean something else inside a nested container.
  QCOMPARE(widget->parentWidget(), form.get());
  // className() is the exact class, so a subclass of the expected control fails here although a
  // qobject_cast would accept it.
  QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
  QCOMPARE(widget->pos(), geometry.topLeft());
  QCOMPARE(widget->height(), geometry.height());
  QCOMPARE(widget->isEnabled(), enabled);
  QCOMPARE(widget->font().pixelSize(), 13);
  QCOMPARE(widget->font().bold(), bold);
  QCOMPARE(widget->font().family(), form->font().family());

  if (auto* label = qobject_cast<QLabel*>(widget)) {
    QCOMPARE(label->text(), caption);
    if (geometry.width() > 0)
      QCOMPARE(label->width(), geometry.width());
    else
      QCOMPARE(label->width(), label->sizeHint().width());  // the whole caption shows
  } else {
    QCOMPARE(widget->size(), geometry.size());
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      QCOMPARE(button->text(), caption);
      // In a QDialog, a default or autoDefault button is pressed by Return in an edit box; with
      // both off, only a direct press starts a search.
      QVERIFY(!button->isDefault());
      QVERIFY(!button->autoDefault());
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
      QCOMPARE(line->text(), caption);
    }
  }
}

void DemoWindowTest::windowAndBoxes() {
  QCOMPARE(form->windowTitle(), QStringLiteral("TGleaner - Example"));
  // The frame is measured, not the client area: outsideSize includes the title bar and borders,
  // whose thickness depends on the window system.
  QCOMPARE(form->frameGeometry(), QRect(QPoint(9, 9), TTestForm::outsideSize));
  QVERIFY(!(form->windowFlags() & Qt::MSWindowsFixedSizeDialogHint));
  QVERIFY(form->minimumSize() != form->maximumSize());  // sizeable
  QCOMPARE(form->font().pixelSize(), 13);
  QVERIFY(!form->font().bold());

  QPlainTextEdit* box = memo();
  QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
  QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QVERIFY(!box->isReadOnly());

  // The Tab key types a tab and keeps the focus in the text box.
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), box);
  // The caret starts at position 0, so the tab becomes the first character. Reading it from the
  // component also shows that typing reaches its text at once.
  QCOMPARE(form->gleaner1().text().front(), '\t');
}

void DemoWindowTest::tabOrder() {
  QStringList order;
  QWidget* widget = edit();
  // The focus chain is a ring that also holds widgets the Tab key skips, such as labels. The walk
  // starts at Edit1, keeps those with the TabFocus bit and stops on coming round. The policy is
  // tested, not the enabled state, so the buttons disabled at start are listed too.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != edit());
  QCOMPARE(order, QStringList({"Edit1", "ff", "Memo1", "fn", "sp", "fp", "fl"}));
}

void DemoWindowTest::startUp() {
  const gleaner::TGleaner& gleaner1 = form->gleaner1();
  QCOMPARE(gleaner1.Name, std::string("Gleaner1"));
  QVERIFY(gleaner1.owner() != nullptr);
  QVERIFY(!gleaner1.caseSensitive());
  QCOMPARE(bytes(gleaner1.pattern()), QByteArray("<*[ ,#13,#10]meta*[!,>]>"));
  // Counted in bytes with CR LF breaks; typingAfterSearch() derives its expected size from the
  // same 930.
  QCOMPARE(gleaner1.text().size(), std::size_t{930});
  QVERIFY(gleaner1.compiledPattern().parts().empty());  // nothing searched yet

  QCOMPARE(label("Label5"), QString());
  QCOMPARE(label("Label6"), QString());
  QCOMPARE(enabledButtons(), QStringList({"ff"}));
  QCOMPARE(memo()->textCursor().position(), 0);
  QVERIFY(!memo()->textCursor().hasSelection());
  QCOMPARE(memo()->verticalScrollBar()->value(), 0);
  QVERIFY(errors.isEmpty());
  QVERIFY(informations.empty());
}

void DemoWindowTest::samplePage() {
  const QByteArray page = bytes(form->gleaner1().text());
  QCOMPARE(page.size(), 930);
  QCOMPARE(page.count("\r\n"), 35);
  QVERIFY(page.endsWith("\r\n"));
  QCOMPARE(page.count('\r'), 35);  // no CR or LF outside a pair
  QCOMPARE(page.count('\n'), 35);
  QVERIFY(!page.contains('\t'));
  // Both counts are 3, so each "meta" in the page opens a tag and the preset pattern has exactly
  // three places to match.
  QCOMPARE(page.count("meta"), 3);
  QCOMPARE(page.count("<meta"), 3);

  // Cutting the final CR LF leaves 34 LFs and so 35 pieces; without it, split() would add an empty
  // piece. All pieces but the last still end in CR, which does not disturb the checks on their
  // beginnings.
  const QList<QByteArray> lines = page.chopped(2).split('\n');
  QCOMPARE(lines.size(), 35);
  QVERIFY(lines[8].contains('\xe4'));   // line 9: the prose
  QVERIFY(lines[11].contains('\xe4'));  // line 12: the title
  QVERIFY(lines[11].startsWith("<title>"));
  QVERIFY(lines[4].startsWith("<meta"));
  QVERIFY(lines[6].startsWith("<meta"));
  QVERIFY(lines[10].startsWith("<meta"));
  QCOMPARE(memo()->document()->blockCount(), 36);  // 35 lines and the empty one after the last break
}

void DemoWindowTest::metaTags_data() {
  QTest::addColumn<bool>("capitals");
  QTest::newRow("as stored") << false;
  QTest::newRow("tags in capitals") << true;
}

void DemoWindowTest::metaTags() {
  QFETCH(bool, capitals);

  QByteArray tags[] = {kTag1, kTag2, kTag3};
  // The pattern spells "meta" in small letters, so this row passes only if case is ignored. The
  // expected tags are changed in the same way, because the selection must return the text as it
  // stands in the page.
  if (capitals) {
    // toRawText() keeps the characters unconverted but marks blocks with U+2029. Those are turned
    // into LF so that setPlainText() builds the same blocks again.
    QString text = memo()->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1String("<meta"), QLatin1String("<META"));
    memo()->setPlainText(text);
    QCOMPARE(bytes(form->gleaner1().text()).count("<META"), 3);
    for (QByteArray& tag : tags) tag.replace("<meta", "<META");
  }
  // Start at the bottom, so that the first step has to scroll.
  memo()->verticalScrollBar()->setValue(memo()->verticalScrollBar()->maximum());

  // The button to press, the expected text of Label6, and the index of the expected tag in tags.
  struct Step {
    const char* button;
    const char* active;
    int tag;
  };
  // The fourth step presses "find next" on the last match: it stays on 3 and does not wrap to 1.
  // "find previous" then gives 2, so the extra press has not been counted.
  const Step steps[] = {{"ff", "1", 0}, {"fn", "2", 1}, {"fn", "3", 2}, {"fn", "3", 2},
                        {"fp", "2", 1}, {"fl", "3", 2}, {"ff", "1", 0}};
  for (const Step& step : steps) {
    // Goes into the failure messages, since a line number alone does not tell which step of the
    // loop failed.
    const QByteArray where = QByteArray(step.button) + " to " + step.active;
    click(step.button);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(label("Label5"), QStringLiteral("3"));
    QCOMPARE(label("Label6"), QLatin1String(step.active));
    QVERIFY2(selectedBytes() == tags[step.tag], where.constData());
    QCOMPARE(QApplication::focusWidget(), memo());
    QVERIFY2(caretInView(), where.constData());
    // The caret stands at the end of the selection.
    QCOMPARE(memo()->textCursor().position(), memo()->textCursor().selectionEnd());
    QCOMPARE(enabledButtons(), QStringList({"sp", "ff", "fp", "fn", "fl"}));
  }
  // The last step went back to the first tag. Match positions count bytes from 1, hence the added
  // 1 to indexOf(). The length is in bytes too: kTag1 has 79, while its selection spans 78
  // document positions because its CR LF counts as one there.
  QCOMPARE(form->matchPos().position, 1 + bytes(form->gleaner1().text()).indexOf(tags[0]));
  QCOMPARE(form->matchPos().length, tags[0].size());
  // The first tag begins on line 5 and takes its line break with it.
  QCOMPARE(memo()->textCursor().selectionStart(), memo()->document()->findBlockByNumber(4).position());
  QCOMPARE(memo()->document()->findBlock(memo()->textCursor().selectionEnd()).blockNumber(), 5);
}

void DemoWindowTest::presetReport() {
  click("ff");
  // "show pattern" is disabled until a search has been made, so the click on "ff" has to come
  // first.
  click("sp");
  QCOMPARE(informations.size(), std::size_t{1});
  QCOMPARE(bytes(informations.front()), kPresetReport);
  QCOMPARE(informations.front().size(), std::size_t{315});
  // Nothing else changes.
  QCOMPARE(label("Label5"), QStringLiteral("3"));
  QCOMPARE(label("Label6"), QStringLiteral("1"));
  QCOMPARE(selectedBytes(), kTag1);
  QVERIFY(errors.isEmpty());
}

void DemoWindowTest::noMatch_data() {
  QTest::addColumn<QString>("button");
  QTest::newRow("find previous") << "fp";
  QTest::newRow("find next") << "fn";
  QTest::newRow("find last") << "fl";
}

// A search without a match still counts as a search: the navigation buttons then report no error,
// unlike in emptyPattern(). They leave the count at 0 and the caret at the start, and Label6 goes
// from empty to "1".
void DemoWindowTest::noMatch() {
  QFETCH(QString, button);

  edit()->setText(QStringLiteral("<meta*zzz"));
  // Gives the search something to undo; without a selection, the checks for a caret at 0 would
  // hold even if the handler did nothing.
  setSelection(10, 20);
  click("ff");
  QCOMPARE(label("Label5"), QStringLiteral("0"));
  QCOMPARE(label("Label6"), QString());
  QCOMPARE(memo()->textCursor().position(), 0);
  QVERIFY(!memo()->textCursor().hasSelection());
  QCOMPARE(enabledButtons(), QStringList({"sp", "ff", "fp", "fn", "fl"}));

  click(qPrintable(button));
  QVERIFY(errors.isEmpty());
  QCOMPARE(label("Label5"), QStringLiteral("0"));
  QCOMPARE(label("Label6"), QStringLiteral("1"));
  QCOMPARE(memo()->textCursor().position(), 0);
  QVERIFY(!memo()->textCursor().hasSelection());
  QCOMPARE(QApplication::focusWidget(), memo());
}

void DemoWindowTest::emptyPattern_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("error");
  // Each message names its own method, so a button wired to the wrong one fails its row.
  QTest::newRow("find previous") << "fp" << "TGleaner.findPrev: You first have to call the method findFirst";
  QTest::newRow("find next") << "fn" << "TGleaner.findNext: You first have to call the method findFirst";
  QTest::newRow("find last") << "fl" << "TGleaner.findLast: You first have to call the method findFirst";
}

// An empty pattern is no error for "find first": it reports 0 matches and enables every button.
// Nothing has been compiled, though, so "show pattern" has no parts to list and each navigation
// button raises its error.
void DemoWindowTest::emptyPattern() {
  QFETCH(QString, button);
  QFETCH(QString, error);

  edit()->clear();
  QCOMPARE(form->gleaner1().pattern(), std::string());
  setSelection(10, 20);
  click("ff");
  QVERIFY(errors.isEmpty());
  QCOMPARE(label("Label5"), QStringLiteral("0"));
  QCOMPARE(label("Label6"), QString());
  QCOMPARE(memo()->textCursor().position(), 0);
  QVERIFY(!memo()->textCursor().hasSelection());
  QCOMPARE(enabledButtons(), QStringList({"sp", "ff", "fp", "fn", "fl"}));

  click("sp");
  QCOMPARE(informations, std::vector<std::string>{"Pattern is not defined yet."});

  // The navigation error ends the handler: no focus, no selection, no label.
  setSelection(10, 20);
  // The first search may have left the focus in the text box; it is moved away so that the check
  // below can tell whether the handler took it back.
  edit()->setFocus();
  click(qPrintable(button));
  QCOMPARE(errors, QStringList{error});
  QCOMPARE(label("Label5"), QStringLiteral("0"));
  QCOMPARE(label("Label6"), QString());
  QCOMPARE(memo()->textCursor().selectionStart(), 10);
  QCOMPARE(memo()->textCursor().selectionEnd(), 20);
  // The click itself may give the focus to the button, depending on the platform, so only the text
  // box is ruled out.
  QVERIFY(QApplication::focusWidget() != memo());
  QCOMPARE(enabledButtons(), QStringList({"sp", "ff", "fp", "fn", "fl"}));
}

// Clearing the box must reach the component as an empty text, for which the preset pattern gives a
// count of 0 and no error.
void DemoWindowTest::emptyText() {
  memo()->clear();
  QCOMPARE(form->gleaner1().text(), std::string());
  click("ff");
  QVERIFY(errors.isEmpty());
  QCOMPARE(label("Label5"), QStringLiteral("0"));
  QCOMPARE(label("Label6"), QString());
  QCOMPARE(memo()->textCursor().position(), 0);
}

// The set opened by "[" is never closed, so the search fails before it changes anything: Label5
// stays empty rather than "0", the other buttons stay disabled, and selection and focus are left
// alone.
void DemoWindowTest::badPattern() {
  edit()->setText(QStringLiteral("ab*["));
  setSelection(10, 20);
  edit()->setFocus();
  click("ff");
  QCOMPARE(errors, QStringList{QStringLiteral("TPatternPart.create: invalid pattern")});
  QCOMPARE(label("Label5"), QString());
  QCOMPARE(label("Label6"), QString());
  QCOMPARE(enabledButtons(), QStringList({"ff"}));
  QCOMPARE(memo()->textCursor().selectionStart(), 10);
  QCOMPARE(memo()->textCursor().selectionEnd(), 20);
  QVERIFY(QApplication::focusWidget() != memo());

  // The window goes on working.
  edit()->setText(QStringLiteral("<*[ ,#13,#10]meta*[!,>]>"));
  click("ff");
  // Still the one error from above; the second search added none.
  QCOMPARE(errors.size(), 1);
  QCOMPARE(label("Label5"), QStringLiteral("3"));
  QCOMPARE(selectedBytes(), kTag1);
}

void DemoWindowTest::typingAfterSearch_data() {
  QTest::addColumn<QString>("box");
  QTest::newRow("pattern box") << "Edit1";
  QTest::newRow("text box") << "Memo1";
}

// Editing either box makes the result stale: labels, buttons and compiled pattern return to their
// state before a search, while matchPos() keeps the last match. Two clicks make the second tag
// active, so a reset to the first would be noticed.
void DemoWindowTest::typingAfterSearch() {
  QFETCH(QString, box);

  click("ff");
  click("fn");
  const gleaner::TMatchPos before = form->matchPos();
  const int selectionStart = memo()->textCursor().selectionStart();
  const int selectionEnd = memo()->textCursor().selectionEnd();

  QWidget* target = form->findChild<QWidget*>(box);
  target->setFocus();
  QTest::keyClick(target, Qt::Key_X);

  QCOMPARE(label("Label5"), QString());
  QCOMPARE(label("Label6"), QString());
  QCOMPARE(enabledButtons(), QStringList({"ff"}));
  QCOMPARE(form->matchPos(), before);
  QVERIFY(form->gleaner1().compiledPattern().parts().empty());
  if (box == QLatin1String("Edit1")) {
    // setFocus() leaves the caret where the pattern's text put it, at the end, so the x is
    // appended.
    QCOMPARE(bytes(form->gleaner1().pattern()), QByteArray("<*[ ,#13,#10]meta*[!,>]>x"));
    QCOMPARE(memo()->textCursor().selectionStart(), selectionStart);
    QCOMPARE(memo()->textCursor().selectionEnd(), selectionEnd);
  } else {
    // The key replaced the selected tag; the caret stays behind it.
    QByteArray expected = bytes(form->gleaner1().text());
    // The size is in bytes, so the three line breaks inside the tag count two each: 930 - 188 + 1
    // = 743.
    QCOMPARE(expected.size(), 930 - kTag2.size() + 1);
    // before.position counts from 1 and at() from 0. The caret check below uses document positions
    // instead, where the same place has a smaller number.
    QCOMPARE(expected.at(before.position - 1), 'x');
    QCOMPARE(memo()->textCursor().position(), selectionStart + 1);
    QVERIFY(!memo()->textCursor().hasSelection());
  }
  QVERIFY(errors.isEmpty());
}

void DemoWindowTest::nonAsciiKeys() {
  // keyClicks aborts on non-ASCII text, so the keys go one by one.
  edit()->clear();
  edit()->setFocus();
  // The pattern must hold one Latin-1 byte, not the two that UTF-8 would need.
  QTest::sendKeyEvent(QTest::KeyAction::Click, edit(), Qt::Key_unknown, QStringLiteral("\u00e4"), Qt::NoModifier);
  QCOMPARE(bytes(form->gleaner1().pattern()), QByteArray("\xe4"));

  memo()->setFocus();
  QTest::sendKeyEvent(QTest::KeyAction::Click, memo(), Qt::Key_unknown, QStringLiteral("\u00a0"), Qt::NoModifier);
  // QPlainTextEdit::toPlainText() turns a no-break space into an ordinary one, so this holds only
  // if the text reaches the component by another way.
  QCOMPARE(form->gleaner1().text().front(), '\xa0');
  QTest::keyClick(memo(), Qt::Key_Return, Qt::ShiftModifier);  // a line separator, not a new block
  QCOMPARE(bytes(form->gleaner1().text()).left(3), QByteArray("\xa0\r\n"));

  // The pattern "ä" finds the two in the page, past the line separator.
  click("ff");
  QCOMPARE(label("Label5"), QStringLiteral("2"));
  QCOMPARE(selectedBytes(), QByteArray("\xe4"));
}

// Widgets need a QApplication, which this main() creates. The .moc file is included because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(DemoWindowTest)
#include "DemoWindowTest.moc"
