#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace kalvo {

// One shop or search site of the web search: its search address, what a blank of the text
// becomes and what follows the text.
struct TPlataformaWeb {
    QString Nome;
    QString Endereco;
    QString Espaco;
    QString Sufixo;
};

// The table "BuscaWeb.ini": the file beside the program when there is one, else the one
// built in. Sections in file order.
std::vector<TPlataformaWeb> PlataformasWeb();
std::vector<TPlataformaWeb> LerPlataformasWeb(const QString& aArquivo);

// Each blank-separated piece percent-encoded (UTF-8), then every blank the platform's
// character: nothing in a product name can change the address. Empty for a blank text.
QByteArray EnderecoDaBusca(const TPlataformaWeb& aPlataforma, const QString& aTexto);

} // namespace kalvo
