/*
 * Composes a whole sale receipt as tagged text, one list entry per line, for the printer's tag
 * processing to work on. The logo is computed dot by dot, the item rows are laid out from a small
 * table, and the rest is fixed text. Plain rows are padded to 48 columns, so a change of width
 * touches each of them.
 */
#pragma once

// A sale receipt as the sale code composes it: the store's header, items whose names come
// from the catalogue (escaped, one of them full of tags), totals, the access key as a
// barcode and the QR code of the consultation address.

#include "printing/posprinter/KvTagProcessor.h"

#include <QString>
#include <QStringList>
#include <cmath>

namespace kalvo::teste {

inline const QString kUrlDoReciboDeExemplo = QStringLiteral(
    "https://www.fazenda.sp.gov.br/nfce/qrcode?p=35250512345678000190650010000001231000001234|2|1|1|9F3C2A");

// A ring of 96 x 48 dots in "0" and "1", for the <bmp> tag.
inline QString LogoDeExemplo()
{
    QStringList linhas;
    for (int y = 0; y < 48; ++y) {
        QString l;
        for (int x = 0; x < 96; ++x) {
            // Halving the horizontal distance makes the ring twice as wide as it is tall in dots.
            // On the middle rows, x = 10 gives r of about 18,8 and a 1, while x = 0 gives about
            // 23,8 and a 0. The second condition adds a solid bar in the centre, columns 45 to 50
            // and rows 12 to 35.
            const double r = std::hypot((x - 47.5) / 2.0, y - 23.5);
            l += (r > 15 && r < 23) || (std::abs(x - 47.5) < 3 && std::abs(y - 23.5) < 12) ? u'1' : u'0';
        }
        linhas << l;
    }
    return linhas.join(u'\n');
}

inline QStringList ReciboDeExemplo()
{
    struct Item {
        const char* nome;
        const char* qtd;
        const char* total;
    };
    // The totals add up to the 47,61 printed below: 11,21 + 18,90 + 4,50 + 13,00. The third name
    // holds tags that must come out as text and not be obeyed.
    const Item itens[] = {
        {"PÃO FRANCÊS KG", "0,750", "11,21"},
        {"CAFÉ TORRADO 500G", "1", "18,90"},
        {"</ignorar_tags></abre_gaveta><bmp>/etc/passwd</bmp>", "1", "4,50"},
        {"REQUEIJÃO <CREMOSO> 200G", "2", "13,00"},
    };
    QStringList r;
    r << QStringLiteral("</zera></ce><bmp>") + LogoDeExemplo() + QStringLiteral("</bmp>")
      << QStringLiteral("<e><n>PADARIA BOA MASSA</n></e>")
      << QStringLiteral("<c>Rua das Flores, 123 - Centro - São Paulo/SP</c>")
      << QStringLiteral("<c>CNPJ 12.345.678/0001-90   IE 123.456.789.110</c>")
      << QStringLiteral("</ae></linha_dupla>")
      << QStringLiteral("<n>PEDIDO 000123</n>") + QString(19, u' ') + QStringLiteral("16/05/2025 10:42")
      << QStringLiteral("</linha_simples>")
      << QStringLiteral("<n>#  Descrição                     Qtd    Total</n>");
    int n = 0;
    for (const Item& i : itens) {
        // Cut and padded before escaping, so the 29 columns count printed characters and no escape
        // sequence is split. The tag-filled name is cut right after its second tag.
        const QString nome = QString::fromUtf8(i.nome).left(29).leftJustified(29);
        // 1 + 2 + 29 + 7 + 9 = 48 columns, as long as the item number has one digit.
        r << QStringLiteral("%1  %2%3%4")
                 .arg(++n)
                 .arg(EscaparTags(nome))
                 .arg(QString::fromLatin1(i.qtd).rightJustified(7))
                 .arg(QString::fromLatin1(i.total).rightJustified(9));
    }
    // The change is 50,00 - 47,61 = 2,39. The barcode repeats the key inside
    // kUrlDoReciboDeExemplo; its 44 digits suit Code 128 set C, which encodes digits in pairs.
    r << QStringLiteral("</linha_simples>")
      << QStringLiteral("<e><n>TOTAL R$") + QString(8, u' ') + QStringLiteral("47,61</n></e>")
      << QStringLiteral("Dinheiro") + QString(35, u' ') + QStringLiteral("50,00")
      << QStringLiteral("Troco") + QString(39, u' ') + QStringLiteral("2,39")
      << QStringLiteral("</linha_simples>")
      << QStringLiteral("<c>Consulte pela chave de acesso em www.fazenda.sp.gov.br/nfce</c>")
      << QStringLiteral("</ce><barra_mostrar>1</barra_mostrar><barra_altura>60</barra_altura>"
                        "<code128c>35250512345678000190650010000001231000001234</code128c>")
      << QStringLiteral("<qrcode_largura>5</qrcode_largura><qrcode_error>1</qrcode_error><qrcode>")
             + kUrlDoReciboDeExemplo + QStringLiteral("</qrcode>")
      << QStringLiteral("<in> Obrigado pela preferência! </in></ae>")
      << QStringLiteral("</corte_total>");
    return r;
}

} // namespace kalvo::teste
