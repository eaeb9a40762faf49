#pragma once

#include "FileHelpers.h"

#include <QIdentityProxyModel>

// A file system model whose names read as names are shown everywhere: a bidirectional control would
// otherwise reorder a name and the names after it unseen ("x" U+202E "gnp.cb" reading as "xbc.png").
class TShownFileNamesModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 0)
            return DisplayedFileName(QIdentityProxyModel::data(index, role).toString());
        return QIdentityProxyModel::data(index, role);
    }
};
