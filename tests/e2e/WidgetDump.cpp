// Loaded into the program with LD_PRELOAD by the end-to-end checks, so that a script can find widgets
// and the text they show on the screen without knowing the layout. Off unless FEROLUX_WIDGET_DUMP names
// a file F: when F.request appears, holding the object name of a visible widget, F is written with one
// line per visible widget below it and F.request is removed. Fields are separated by tabs; rectangles
// are "x y w h" in screen pixels, cut to what the widget's parents let show:
//   widget NAME CLASS RECT                 every widget with an object name (where to click)
//   caption NAME CLASS RECT TEXT           the area a caption's text is drawn in
//   indicator NAME CLASS RECT CHECKED      the box or circle of a check box or radio button
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSaveFile>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace {

QString Field(QString text)
{
    return text.replace('\t', ' ').replace('\n', ' ');
}

class DumpWriter {
public:
    explicit DumpWriter(QTextStream &out) : out_(out) {}

    void Widget(QWidget *widget)
    {
        if (!widget->isVisible())
            return;
        if (!widget->objectName().isEmpty())
            Line("widget", widget, widget->rect(), {});
        Captions(widget);
        for (QObject *child : widget->children())
            if (child->isWidgetType())
                Widget(static_cast<QWidget *>(child));
    }

private:
    void Captions(QWidget *widget)
    {
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (!label->text().isEmpty())
                Line("caption", widget,
                     widget->style()->itemTextRect(label->fontMetrics(), label->contentsRect(), label->alignment(),
                                                   label->isEnabled(), label->text()),
                     label->text());
        } else if (qobject_cast<QRadioButton *>(widget) || qobject_cast<QCheckBox *>(widget)) {
            CheckableButton(static_cast<QAbstractButton *>(widget));
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (!button->text().isEmpty())
                Line("caption", widget, widget->rect(), button->text());
        } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            Items(view);
        } else if (widget->inherits("TQorPanel")) {
            // The caption sits in the top border line, 15 pixels in, one text line high.
            const QString caption = widget->property("Caption").toString();
            const QFontMetrics metrics = widget->fontMetrics();
            if (!caption.isEmpty())
                Line("caption", widget, QRect(15, 0, metrics.horizontalAdvance(caption), metrics.height()), caption);
        } else if (widget->property("Caption").isValid()) {
            // The program's own buttons draw their caption on a background of their own.
            if (const QString caption = widget->property("Caption").toString(); !caption.isEmpty())
                Line("caption", widget, widget->rect(), caption);
        }
    }

    void CheckableButton(QAbstractButton *button)
    {
        const bool radio = qobject_cast<QRadioButton *>(button);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle *style = button->style();
        const QRect contents = style->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        const QRect indicator = style->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
        if (!button->text().isEmpty())
            Line("caption", button,
                 style->itemTextRect(button->fontMetrics(), contents, Qt::AlignLeft | Qt::AlignVCenter,
                                     button->isEnabled(), button->text()),
                 button->text());
        Line("indicator", button, indicator, button->isChecked() ? "1" : "0");
    }

    void Items(QAbstractItemView *view)
    {
        const QAbstractItemModel *model = view->model();
        if (!model)
            return;
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const QString text = index.data().toString();
                const QRect area = view->visualRect(index);
                if (!text.isEmpty() && !area.isEmpty())
                    Line("caption", view->viewport(), area, text, view->objectName());
            }
    }

    void Line(const char *kind, QWidget *widget, QRect area, const QString &last, QString name = {})
    {
        // What the widget's ancestors leave visible of it.
        QRect visible = widget->rect();
        for (QWidget *w = widget; w->parentWidget() && !w->isWindow(); w = w->parentWidget())
            visible &= w->parentWidget()->rect().translated(-w->mapTo(w->parentWidget(), QPoint(0, 0)));
        area &= visible;
        if (area.isEmpty())
            return;
        const QPoint corner = widget->mapToGlobal(area.topLeft());
        if (name.isEmpty())
            name = widget->objectName();
        out_ << kind << '\t' << Field(name) << '\t' << widget->metaObject()->className() << '\t' << corner.x() << ' '
             << corner.y() << ' ' << area.width() << ' ' << area.height() << '\t' << Field(last) << '\n';
    }

    QTextStream &out_;
};

void DumpIfAsked(const QString &file)
{
    QFile request(file + ".request");
    if (!request.open(QIODevice::ReadOnly))
        return;
    const QString rootName = QString::fromUtf8(request.readAll()).trimmed();
    request.close();
    QSaveFile dump(file);
    if (!dump.open(QIODevice::WriteOnly))
        return;
    {
        QTextStream out(&dump);
        DumpWriter writer(out);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == rootName)
                writer.Widget(window);
            else if (auto *root = window->findChild<QWidget *>(rootName))
                writer.Widget(root);
        }
    }
    dump.commit();
    QFile::remove(request.fileName());
}

void StartWatching()
{
    const QString file = qEnvironmentVariable("FEROLUX_WIDGET_DUMP");
    if (file.isEmpty())
        return;
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [file] { DumpIfAsked(file); });
    timer->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartWatching)
