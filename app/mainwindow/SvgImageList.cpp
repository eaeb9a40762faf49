#include "SvgImageList.h"

#include <QFile>

// The resources live in a static library: nothing would pull them into the program unless asked for.
static void LoadSvgIconResources()
{
    Q_INIT_RESOURCE(SvgIcons);
}

TBGRASVGImageList::TBGRASVGImageList(QObject *parent) : QObject(parent)
{
    LoadSvgIconResources();
}

std::string TBGRASVGImageList::Source(int entry) const
{
    QFile source(QStringLiteral(":/svgicons/%1.svg").arg(entry));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    return source.readAll().toStdString();
}
