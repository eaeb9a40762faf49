#pragma once

#include "AppConfig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Points CfgDir and CFGFile into a temporary folder for one test and puts them back afterwards. The file
// itself is not made; `Write` gives it content.
class TemporaryConfig {
public:
    TemporaryConfig() : savedCfgDir_(CfgDir), savedCfgFile_(CFGFile)
    {
        EXPECT_TRUE(folder_.isValid());
        CfgDir = folder_.filePath("Ferolux2/");
        CFGFile = CfgDir + "Ferolux2.cfg";
    }
    ~TemporaryConfig()
    {
        CfgDir = savedCfgDir_;
        CFGFile = savedCfgFile_;
    }
    TemporaryConfig(const TemporaryConfig &) = delete;
    TemporaryConfig &operator=(const TemporaryConfig &) = delete;

    // A folder for the test's own files, beside the configuration folder.
    QString FilePath(const QString &name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    QString savedCfgDir_;
    QString savedCfgFile_;
};
