/*
 * Keeps TEF answers as JSON files, so that one still waiting for its confirmation or undo can be
 * picked up by a later run. Gravar turns an answer into text with ParaTexto and writes it; DeTexto
 * is the way back and must use the same keys. CarregarRespostasDoDiretorioTrabalho reads a folder
 * through DeTexto and gives each answer the name of its file, which Gravar needs to rewrite that
 * file and Apagar to delete it. The list owns its answers, and of its methods only
 * ApagarRespostaTEF deletes files.
 */
#include "payments/tef/KvTEFResposta.h"

#include "base/Arquivos.h"
#include "base/JsonDeFora.h"
#include "log/uLogOperacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace kalvo {

namespace {

const QString kExtensao = QStringLiteral(".tef");

// An invalid date becomes an empty text, which TextoData turns back into an invalid date, so a
// date never set survives the round trip. ISODate keeps whole seconds only.
QString DataTexto(const QDateTime& d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}
QDateTime TextoData(const QJsonValue& v)
{
    return QDateTime::fromString(v.toString(), Qt::ISODate);
}

} // namespace

// Number and sequence form one text key: field 193 with sequence 0 is "193-0". A field that was
// never stored reads as empty. GravaInformacao must build the key in the same way.
QString TKvTEFResp::LeInformacao(int numero, int sequencia) const
{
    return informacoes_.value(QStringLiteral("%1-%2").arg(numero).arg(sequencia));
}

void TKvTEFResp::GravaInformacao(int numero, int sequencia, const QString& valor)
{
    informacoes_.insert(QStringLiteral("%1-%2").arg(numero).arg(sequencia), valor);
}

QByteArray TKvTEFResp::ParaTexto() const
{
    QJsonObject o;
    o["Header"] = Header;
    o["Identificador"] = Identificador;
    o["Sucesso"] = Sucesso;
    o["TransacaoAprovada"] = TransacaoAprovada;
    o["Confirmar"] = Confirmar;
    o["CNFEnviado"] = CNFEnviado;
    // As text so that all 64 bits survive: a JSON number handled as a double is exact only up to
    // 2^53. ValorTotal goes out as its raw integer in the same way, with no decimal rounding.
    o["NumeroLoteTransacao"] = QString::number(NumeroLoteTransacao);
    o["Finalizacao"] = Finalizacao;
    o["NSU"] = NSU;
    o["Estabelecimento"] = Estabelecimento;
    o["Rede"] = Rede;
    o["CodigoRedeAutorizada"] = CodigoRedeAutorizada;
    o["CodigoAutorizacaoTransacao"] = CodigoAutorizacaoTransacao;
    o["CodigoPSP"] = CodigoPSP;
    o["QtdParcelas"] = QtdParcelas;
    o["CodigoBandeiraPadrao"] = CodigoBandeiraPadrao;
    o["Banco"] = Banco;
    o["StatusTransacao"] = StatusTransacao;
    o["BIN"] = BIN;
    o["NumeroCartaoMascarado"] = NumeroCartaoMascarado;
    o["ValorTotal"] = QString::number(ValorTotal.Raw());
    o["DataHoraTransacaoLocal"] = DataTexto(DataHoraTransacaoLocal);
    o["DataHoraTransacaoComprovante"] = DataTexto(DataHoraTransacaoComprovante);
    o["Credito"] = Credito;
    o["Debito"] = Debito;
    o["CNPJCredenciadora"] = NFCeSAT.CNPJCredenciadora;
    o["CodigoCredenciadora"] = NFCeSAT.CodigoCredenciadora;
    o["TextoEspecialOperador"] = TextoEspecialOperador;
    o["ImagemComprovante1aVia"] = QJsonArray::fromStringList(ImagemComprovante1aVia);
    o["ImagemComprovante2aVia"] = QJsonArray::fromStringList(ImagemComprovante2aVia);
    QJsonObject info;
    for (auto it = informacoes_.begin(); it != informacoes_.end(); ++it)
        info[it.key()] = it.value();
    o["Informacoes"] = info;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// All checks come before the first assignment, so a refused text leaves the answer as it was.
// After them a missing or wrongly typed field just takes its default: without Confirmar, for
// example, the answer is not pending. NomeArquivo is not part of the text and is left to the
// caller.
bool TKvTEFResp::DeTexto(const QByteArray& bytes, QString* motivo)
{
    const auto recusar = [motivo](const QString& porque) {
        if (motivo)
            *motivo = porque;
        return false;
    };
    // The same bound as every other answer from outside; Qt's reader bounds the depth itself.
    if (std::size_t(bytes.size()) > kTamanhoJSON)
        return recusar(QStringLiteral("maior que %1 MiB").arg(kTamanhoJSON >> 20));
    QJsonParseError erro{};
    const auto doc = QJsonDocument::fromJson(bytes, &erro);
    if (erro.error != QJsonParseError::NoError)
        return recusar(QStringLiteral("JSON inválido na posição %1: %2").arg(erro.offset).arg(erro.errorString()));
    if (!doc.isObject())
        return recusar(QStringLiteral("o texto não é um objeto JSON"));
    const auto o = doc.object();
    if (!o.contains("Header"))
        return recusar(QStringLiteral("falta o campo Header"));
    Header = o["Header"].toString();
    Identificador = o["Identificador"].toString();
    Sucesso = o["Sucesso"].toBool();
    TransacaoAprovada = o["TransacaoAprovada"].toBool();
    Confirmar = o["Confirmar"].toBool();
    CNFEnviado = o["CNFEnviado"].toBool();
    NumeroLoteTransacao = o["NumeroLoteTransacao"].toString().toLongLong();
    Finalizacao = o["Finalizacao"].toString();
    NSU = o["NSU"].toString();
    Estabelecimento = o["Estabelecimento"].toString();
    Rede = o["Rede"].toString();
    CodigoRedeAutorizada = o["CodigoRedeAutorizada"].toString();
    CodigoAutorizacaoTransacao = o["CodigoAutorizacaoTransacao"].toString();
    CodigoPSP = o["CodigoPSP"].toString();
    QtdParcelas = o["QtdParcelas"].toInt();
    CodigoBandeiraPadrao = o["CodigoBandeiraPadrao"].toString();
    Banco = o["Banco"].toString();
    StatusTransacao = o["StatusTransacao"].toString();
    BIN = o["BIN"].toString();
    NumeroCartaoMascarado = o["NumeroCartaoMascarado"].toString();
    ValorTotal = Currency::FromRaw(o["ValorTotal"].toString().toLongLong());
    DataHoraTransacaoLocal = TextoData(o["DataHoraTransacaoLocal"]);
    DataHoraTransacaoComprovante = TextoData(o["DataHoraTransacaoComprovante"]);
    Credito = o["Credito"].toBool();
    Debito = o["Debito"].toBool();
    NFCeSAT.CNPJCredenciadora = o["CNPJCredenciadora"].toString();
    NFCeSAT.CodigoCredenciadora = o["CodigoCredenciadora"].toString();
    TextoEspecialOperador = o["TextoEspecialOperador"].toString();
    // Emptied first because the lines are appended; filling an answer twice would otherwise keep
    // both receipts.
    ImagemComprovante1aVia.clear();
    for (const auto& l : o["ImagemComprovante1aVia"].toArray())
        ImagemComprovante1aVia << l.toString();
    ImagemComprovante2aVia.clear();
    for (const auto& l : o["ImagemComprovante2aVia"].toArray())
        ImagemComprovante2aVia << l.toString();
    informacoes_.clear();
    const auto info = o["Informacoes"].toObject();
    for (auto it = info.begin(); it != info.end(); ++it)
        informacoes_.insert(it.key(), it.value().toString());
    return true;
}

// The first call names the file; later calls rewrite that same file and ignore pasta. An answer
// saved again with CNFEnviado set thus replaces its old state instead of leaving a second file
// that still looks pending. Header CRT, Identificador 15 and request number 42 give CRT_15_42.tef.
void TKvTEFResp::Gravar(const QString& pasta)
{
    if (NomeArquivo.isEmpty()) {
        QDir().mkpath(pasta);
        // The request number keeps two charges of one payment row apart.
        NomeArquivo =
            QDir(pasta).filePath(QStringLiteral("%1_%2_%3%4")
                                     .arg(Header, Identificador.isEmpty() ? QStringLiteral("0") : Identificador)
                                     .arg(NumeroLoteTransacao)
                                     .arg(kExtensao));
    }
    SubstituirArquivo(NomeArquivo, ParaTexto());
}

void TKvTEFResp::Apagar()
{
    if (!NomeArquivo.isEmpty())
        QFile::remove(NomeArquivo);
    NomeArquivo.clear();
}

// Hands the answer over to the caller. It is moved out first, so the erase removes only an emptied
// slot; at() throws on an index outside the list.
std::unique_ptr<TKvTEFResp> TKvTEFAPIRespostas::Retirar(int i)
{
    auto r = std::move(itens_.at(i));
    itens_.erase(itens_.begin() + i);
    return r;
}

// Works on memory alone: the files of the dropped answers stay in the folder. Each entry is
// dereferenced, so the list must hold no null.
void TKvTEFAPIRespostas::LimparFinalizadas()
{
    std::erase_if(itens_, [](const auto& r) { return !r->Pendente(); });
}

void TKvTEFAPIRespostas::ApagarRespostaTEF(int i)
{
    // The file goes first, because erasing the entry destroys the answer and with it the file's
    // name.
    itens_.at(i)->Apagar();
    itens_.erase(itens_.begin() + i);
}

void TKvTEFAPIRespostas::CarregarRespostasDoDiretorioTrabalho(const QString& pasta)
{
    itens_.clear();
    QDir dir(pasta);
    // By modification time, oldest first. The stable sort at the end goes by request number, so
    // this order remains only between equal numbers.
    auto arquivos = dir.entryInfoList({QStringLiteral("*") + kExtensao}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const auto& info : arquivos) {
        QFile f(info.filePath());
        // An empty motivo is the sign of success, so every refusal in DeTexto must give a reason.
        // The read asks for one byte more than kTamanhoJSON, enough for DeTexto to refuse a larger
        // file without loading it whole.
        QString motivo;
        auto r = std::make_unique<TKvTEFRespPayGoWeb>();
        if (!f.open(QIODevice::ReadOnly))
            motivo = f.errorString();
        else
            r->DeTexto(f.read(qint64(kTamanhoJSON) + 1), &motivo);
        if (!motivo.isEmpty()) {
            LogAviso(QStringLiteral("TEF"), QStringLiteral("Arquivo de resposta do TEF ilegível, ignorado"),
                     info.filePath() + QStringLiteral(": ") + motivo);
            continue;
        }
        r->NomeArquivo = info.filePath();
        itens_.push_back(std::move(r));
    }
    // Same second: the request number tells the order.
    std::stable_sort(itens_.begin(), itens_.end(),
                     [](const auto& a, const auto& b) { return a->NumeroLoteTransacao < b->NumeroLoteTransacao; });
}

} // namespace kalvo
