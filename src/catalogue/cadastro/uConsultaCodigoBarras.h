#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The product registry's lookup of a barcode in the outside product database: the checks before
// any request, the request itself (made off the main thread, touching no dataset), the answer
// read into plain data and applied to the product, with the brand and group found or created.
namespace kalvo {

class TDados;
namespace db {
class ConjuntoDados;
}

// The installation's addresses (Instalacao.ini): [Cosmos] Endereco (the API, before "/gtins"),
// Site (its public product pages) and ProxyImagens, [Web] BuscaImagens (the image search, the
// query appended), and [Fiscal] ArquivoCA, added to the system roots.
struct TEnderecosCosmos {
    QString Endereco;
    QString Site;
    QString ProxyImagens;
    QString BuscaImagens;
    QString ArquivoCA;
};
TEnderecosCosmos LerEnderecosCosmos();

// A warning that stops the lookup before any request: empty title when it may go on.
struct TAvisoCosmos {
    QString titulo;
    QString texto;
    bool vazio() const { return titulo.isEmpty(); }
};
// The address must be https: the token never travels in clear.
TAvisoCosmos ConferirConsultaCosmos(const QString& gtin, const QString& token, const TEnderecosCosmos& enderecos);

// Time limits of the lookup, also used by the photo download.
inline constexpr int kConexaoCosmosMs = 5000;
inline constexpr int kLeituraCosmosMs = 10000;

struct TRespostaCosmos {
    bool sucesso = false;
    QByteArray corpo;
    QString erro; // the operator's text on failure
};

// The request (any thread): `progresso` is told each step's title and detail on the calling
// thread. The token goes only in its header, to the configured server.
TRespostaCosmos ConsultarCosmos(const QString& gtin, const QString& token, const TEnderecosCosmos& enderecos,
                                const std::function<void(const QString& titulo, const QString& detalhe)>& progresso);
// The operator's text of a refused lookup.
QString TextoDoErroCosmos(int status);

// The names of the answer this system reads; a name missing or of another kind is absent.
struct TDadosCosmos {
    bool temDescricao = false;
    QString descricao;
    bool temNcm = false;
    QString ncm, ncmDescricao;
    bool temCest = false;
    QString cest, cestDescricao;
    bool temPesoLiquido = false;
    double pesoLiquido = 0; // grams
    double pesoBruto = 0;   // grams; 0: absent
    Currency preco;         // the first of avg_price, price, max_price above 0; 0: none
    QString marca;
    QString grupo;
    bool temEmbalagem = false;
    QString tipoEmbalagem;
    qint64 qtdEmbalagem = 0;
    QString foto; // gtin_picture, else thumbnail
};
// False when the body is not a JSON object.
bool LerRespostaCosmos(const QByteArray& corpo, TDadosCosmos& dados);

// The codes of a brand and of a group of the company, created when missing (on the central
// transaction; the product's save commits them). 0 for a blank name.
qint64 ObterOuCriarMarca(TDados& dados, const QString& nome, bool& criada);
qint64 ObterOuCriarGrupo(TDados& dados, qint64 empresa, const QString& nome, bool& criado);

struct TAplicadoCosmos {
    QStringList linhas;     // the found-data lines, in order
    bool marcaOuGrupo = false;
};
// Description, NCM, CEST, weights, price, brand, group and packaging onto the product row, which
// is being edited or inserted. The photo is the caller's.
TAplicadoCosmos AplicarDadosCosmos(const TDadosCosmos& c, db::ConjuntoDados& produto, TDados& dados, qint64 empresa);

} // namespace kalvo
