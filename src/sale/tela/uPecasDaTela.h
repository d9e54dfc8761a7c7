#pragma once

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uCoresTema.h"
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// The pieces the sale screen's look is made of, shared by the units that build it.
namespace kalvo::pecas {

inline constexpr QColor kPagina = CorHex(0xF4F6F9);
inline constexpr QColor kAzulCab = CorHex(0x2C5AA0);
inline constexpr QColor kEscuro = CorHex(0x212529);
inline constexpr QColor kCinza = CorHex(0x6C757D);
inline constexpr QColor kLinha = CorHex(0xDEE5E6);
inline constexpr QColor kVerde = CorHex(0x198754);
inline constexpr QColor kAzul = CorHex(0x0D6EFD);
inline constexpr QColor kVermelho = CorHex(0xDC3545);
inline constexpr QColor kAmbar = CorHex(0xB98900);

// The order of a cell within its entry line (its design left is order x 1000).
inline constexpr const char* kPropOrdem = "kalvoOrdemCelula";
// Lays the entry line's right-aligned cells out by their order, from the left.
void OrdenarCelulas(QWidget* linha);

QFont Fonte(const QString& familia, int px, bool negrito);
void Alinhar(QWidget* w, TAlinhamento a, const QMargins& m = {});
QLineEdit* NovoCampo(QWidget* pai, const char* nome, const QString& texto = {});
QLabel* NovoRotulo(QWidget* pai, const char* nome, const QString& texto = {});
QWidget* NovoPainel(QWidget* pai, const char* nome);

} // namespace kalvo::pecas
