#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

// Texts of a fixed number of columns for the fiscal printouts on the receipt printer, and the
// numbers, dates and document numbers as those printouts show them. Pure functions.
namespace kalvo {

// Filled with Caractere to Tamanho characters, or cut to the first Tamanho.
QString CompletarADireita(const QString& Texto, int Tamanho, QChar Caractere = u' ');
// Filled in front; a longer text is also cut to its first Tamanho characters.
QString CompletarAEsquerda(const QString& Texto, int Tamanho, QChar Caractere = u' ');
QString CentralizarTexto(const QString& Texto, int Tamanho, QChar Caractere = u' ');
// A line of exactly Tamanho characters whose fields, split by Separador, are pushed apart;
// the characters left over go to the rightmost gaps. Text beyond Tamanho is lost first.
QString DistribuirColunas(const QString& Texto, int Tamanho, const QString& Separador = QStringLiteral("|"),
                          QChar Caractere = u' ', bool RemoverEspacos = false);
// Word-wrapped to Colunas, lines joined by CR LF; the text's own line breaks stay. A blank that
// ends a line stays on it. Characters outside the ANSI code page become "?".
QString DividirEmLinhas(const QString& Texto, int Colunas, QChar CaractereQuebra = u' ');

// Leading zeros; a longer number keeps its first Digitos digits.
QString NumeroComZeros(qint64 Valor, int Digitos);
// ",0.00" for 2 places with thousands, "0" for none.
QString MascaraDecimal(int Casas, bool ComMilhar);
// Comma for decimals, point for thousands: 1234.5 gives "1.234,50".
QString FormatarDecimalBR(double Valor, const QString& Mascara = QStringLiteral(",0.00"));

// Date formats as the layouts write them: "DD/MM/YYYY", "hh:nn:ss" (nn the minutes). A null value is "".
QString DataBR(const QDateTime& Data, const QString& Formato = QStringLiteral("DD/MM/YYYY"));
QString DataBR(const QDate& Data, const QString& Formato = QStringLiteral("DD/MM/YYYY"));
QString DataHoraBR(const QDateTime& DataHora, const QString& Formato = QStringLiteral("DD/MM/YYYY hh:nn:ss"));
// The regional date and time of the printouts: dd/MM/yyyy and hh:mm:ss, the time left out at
// midnight; the regional date alone.
QString DataHoraRegional(const QDateTime& DataHora);
QString DataRegional(const QDate& Data);

QString MascararCPF(const QString& Texto);  // 999.999.999-99
QString MascararCNPJ(const QString& Texto); // 99.999.999/9999-99, letters kept
// The CPF shape for 11 letters and digits, the CNPJ shape for 14, else the text unchanged.
QString MascararCNPJouCPF(const QString& Texto);
QString MascararCEP(qint64 Numero); // 99999-999
QString MascararTelefone(const QString& Fone, const QString& DDDPadrao = {});
// "ISENTO" stays; otherwise the state's mask.
QString MascararIE(const QString& IE, const QString& UF);
// Every "*" of the mask takes the next character of the trimmed value from its end ("0" when
// none is left); other mask characters are copied.
QString AplicarMascaraDireita(const QString& Valor, const QString& Mascara);

} // namespace kalvo
