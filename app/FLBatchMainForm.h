#pragma once

#include <QWidget>

// The batch window, shown on request, never modal.
class TFLBatchFrm : public QWidget {
    Q_OBJECT
public:
    explicit TFLBatchFrm(QWidget *parent = nullptr);
};

extern TFLBatchFrm *FLBatchFrm;
