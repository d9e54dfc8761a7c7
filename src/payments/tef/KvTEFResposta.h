#pragma once

#include "base/Currency.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kalvo {

// The fiscal data of a card answer that the sale's documents need.
struct TKvTEFNFCeSAT {
    QString CNPJCredenciadora;
    QString CodigoCredenciadora; // the acquirer's code of the CF-e (cAdmC)
};

// One TEF answer. Kept as a file of its own in the back end's folder while it still needs a
// confirmation or an undo, so that an approval outlives the program.
class TKvTEFResp {
public:
    virtual ~TKvTEFResp() = default;

    QString Header;        // "CRT" card sale, "ADM" administrative, "ATV" communication test
    QString Identificador; // the caller's identifier (the payment row's code)
    bool Sucesso = false;
    bool TransacaoAprovada = false;
    bool Confirmar = false;
    bool CNFEnviado = false;
    qint64 NumeroLoteTransacao = 0; // the library's request number
    QString Finalizacao;            // local reference
    QString NSU;
    QString Estabelecimento;
    QString Rede;
    QString CodigoRedeAutorizada;
    QString CodigoAutorizacaoTransacao;
    QString CodigoPSP;
    int QtdParcelas = 0;
    QString CodigoBandeiraPadrao;
    QString Banco;
    QString StatusTransacao;
    QString BIN;
    QString NumeroCartaoMascarado;
    Currency ValorTotal;
    QDateTime DataHoraTransacaoLocal;
    QDateTime DataHoraTransacaoComprovante;
    bool Credito = false;
    bool Debito = false;
    TKvTEFNFCeSAT NFCeSAT;
    QString TextoEspecialOperador;
    QStringList ImagemComprovante1aVia; // customer's copy
    QStringList ImagemComprovante2aVia; // store's copy
    QString NomeArquivo;                // its file, empty while not written

    // Information fields by number and sequence, as the back end got them.
    QString LeInformacao(int numero, int sequencia = 0) const;
    void GravaInformacao(int numero, int sequencia, const QString& valor);

    // Waits for a confirmation or an undo that was not sent yet.
    bool Pendente() const { return Confirmar && !CNFEnviado; }

    QByteArray ParaTexto() const;
    // False when the bytes are not an answer (not JSON, not an object, no header), with why in motivo.
    bool DeTexto(const QByteArray& bytes, QString* motivo = nullptr);

    // Written whole (temporary file, flush, rename) into pasta; the name stays on the answer.
    void Gravar(const QString& pasta);
    void Apagar();

private:
    QMap<QString, QString> informacoes_;
};

class TKvTEFRespPayGoWeb : public TKvTEFResp {};

// The answers of one working folder, in the order they were made.
class TKvTEFAPIRespostas {
public:
    int Count() const { return int(itens_.size()); }
    TKvTEFResp& operator[](int i) const { return *itens_.at(i); }
    TKvTEFResp* Ultima() const { return itens_.empty() ? nullptr : itens_.back().get(); }
    void Adicionar(std::unique_ptr<TKvTEFResp> r) { itens_.push_back(std::move(r)); }
    std::unique_ptr<TKvTEFResp> Retirar(int i);
    void Limpar() { itens_.clear(); }
    // Drops the answers that wait for nothing (finished ones); the pending ones stay.
    void LimparFinalizadas();
    // Deletes the answer from the list and its file from the folder.
    void ApagarRespostaTEF(int i);
    // Replaces the list with the answers filed in pasta, oldest first; unreadable files are skipped,
    // each with a warning in the operations log that names the file and what is wrong with it.
    void CarregarRespostasDoDiretorioTrabalho(const QString& pasta);

private:
    std::vector<std::unique_ptr<TKvTEFResp>> itens_;
};

} // namespace kalvo
