/*
 * Holds what dialogs share: their look by type, their caption, the splitting of text into lines
 * and the check of a justification's length. The caption is kept in one variable for the program,
 * either set by a caller or worked out from the application name on first use.
 */
#include "shell/uDialogo.h"

#include "shell/theme/base/uCoresTema.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kalvo {

bool EscurecerDialogos = true;

namespace {

QString legendaDosDialogos;

// Indexed by the numeric value of TTipoDialogo, so the rows must stay in the order of the enum.
const TAparenciaDialogo kAparencias[] = {
    {CorHex(0x0B7CA8), CorHex(0xCFF4FC), QChar(0xE946), QLatin1Char('i')}, // tdInfo
    {CorHex(0xB98900), CorHex(0xFFF3CD), QChar(0xE7BA), QLatin1Char('!')}, // tdAviso
    {CorHex(0x0D6EFD), CorHex(0xCFE2FF), QChar(0xE9CE), QLatin1Char('?')}, // tdPergunta
    {CorHex(0xDC3545), CorHex(0xF8D7DA), QChar(0xEA39), QLatin1Char('X')}, // tdErro
    {CorHex(0x198754), CorHex(0xD1E7DD), QChar(0xE930), QLatin1Char('v')}, // tdSucesso
};

} // namespace

const TAparenciaDialogo& AparenciaDoTipo(TTipoDialogo tipo)
{
    const int i = int(tipo);
    // A value outside the enum falls back to the first row instead of reading past the table.
    return kAparencias[(i >= 0 && i <= int(tdSucesso)) ? i : 0];
}

void DefinirLegendaDosDialogos(const QString& legenda)
{
    // Setting an empty caption makes the next read derive it from the application name again.
    legendaDosDialogos = legenda;
}

QString LegendaDosDialogos()
{
    if (legendaDosDialogos.isEmpty()) {
        QString nome = QCoreApplication::applicationName();
        // A path (either slash) or a program file name shows as the bare name.
        if (nome.contains(QLatin1Char('\\')) || nome.contains(QLatin1Char('/'))
            || nome.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
            // QFileInfo splits at backslashes just on Windows, so they are turned into slashes
            // first. C:\pdv\caixa.exe gives caixa.
            nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
            nome = QFileInfo(nome).completeBaseName();
        }
        legendaDosDialogos = nome;
    }
    return legendaDosDialogos;
}

QStringList TextoEmLinhas(const QString& texto)
{
    QString t = texto;
    // Pairs go first: replacing the lone \r before them would turn one line break into two and add
    // an empty line. An empty text gives a single empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

void ValidarJustificativaSefaz(const QString& texto, TEstadoCampo& estado)
{
    // Outer blanks do not count, inner ones do. With 12 characters the message says 3 are missing,
    // 14 has its own singular wording, and from 15 on Libera is true.
    const int n = int(texto.trimmed().size());
    estado.Libera = n >= 15;
    estado.Nivel = tdInfo;
    if (n == 0)
        estado.Texto = QStringLiteral("Informe o motivo, com no mínimo 15 caracteres.");
    else if (n == 14)
        estado.Texto = QStringLiteral("Falta 1 caractere para a Sefaz aceitar.");
    else if (n < 14)
        estado.Texto = QStringLiteral("Faltam %1 caracteres para a Sefaz aceitar.").arg(15 - n);
    else {
        estado.Texto = QStringLiteral("Justificativa com %1 caracteres - tamanho aceito pela Sefaz.").arg(n);
        estado.Nivel = tdSucesso;
    }
}

} // namespace kalvo
