#pragma once

// What the files of CorvSetupLogic share and nobody else needs: the columns of menu 0 they
// use, the row colours, fixed registers, number pictures and the other windows a switch row
// refreshes. Include it from src/switches only.

#include "core/FormRegistry.h"
#include "core/NumberFormat.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "params/ParameterScreen.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vz::sw::corv {

// Row colours of these windows.
inline constexpr uint32_t kWaiting = kRowNotRead;  // waits for the read, or shows "N/A"
inline constexpr uint32_t kGreen = kRowOk;
inline constexpr uint32_t kRed = kRowFailed;

// Columns of menu 0 used here.
inline constexpr int kLabel = 0;
inline constexpr int kAddressDec = 2;
inline constexpr int kAddressName = 3;
inline constexpr int kUnits = 4;
inline constexpr int kResolution = 6;
inline constexpr int kMin = 8;
inline constexpr int kMax = 9;
inline constexpr int kFormat = 10;
inline constexpr int kConfirmed = 11;
inline constexpr int kWorking = 12;
inline constexpr int kType = 14;
inline constexpr int kAddressNew = 15;
inline constexpr int kFactor = 17;
inline constexpr int kSuffix = 18;

inline constexpr int kLabelHeight = 345;
inline constexpr uint16_t kGainRegister = 467;
inline constexpr uint16_t kGainRegister26 = 4016;
inline constexpr int32_t kEmptyDistRegister26 = 4021;
// The register of the row under the application type in its table: the sensitivity (model 26
// keeps it at 4007).
inline constexpr int32_t kSensitivityRegister = 481;
inline constexpr int32_t kSensitivityRegister26 = 4007;
inline int32_t SensitivityRegister(int32_t model)
{
    return model == 26 ? kSensitivityRegister26 : kSensitivityRegister;
}

inline const QString kNA = kNotApplicable;

inline bool IsSwitchKind2425(int32_t model)
{
    return model == 24 || model == 25;
}

inline bool IsCleaningModel(int32_t model)
{
    return model == 24 || model == 25 || model == 26;
}

inline QString Fmt(double value, const QString& picture)
{
    return FormatPicture(value, picture);
}

// The entries of row 14, the unit's communication speed by list index.
inline const QStringList kSpeedEntries{QStringLiteral("1200"),  QStringLiteral("4800"),  QStringLiteral("9600"),
                                       QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600")};

// gFormOpen elements of the other windows this one refreshes.
inline constexpr size_t kTxSetupOpen = 2;
inline constexpr size_t kFactoryOpen = 4;
inline constexpr size_t kDiagnosticsOpen = 5;

// The set-up screen of another menu, while it is open.
inline ParameterScreen* OpenScreen(FormId id, size_t element)
{
    if (shell().gFormOpen[element] == 0)
        return nullptr;
    return dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(id));
}

// The Factory screen reads all its rows again, while it is open.
inline void ReReadFactory()
{
    if (ParameterScreen* factory = OpenScreen(FormId::Factory, kFactoryOpen))
        factory->cmdFunction_Click(0);
}

}  // namespace vz::sw::corv
