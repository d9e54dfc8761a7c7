#pragma once

// What the tax authority answers, and what goes wrong before it can answer, as a message for
// the operator. Pure routines: no state, database or screen.

#include <QString>
#include <cstdint>

namespace kalvo {

enum TSeveridadeSEFAZ { svInfo, svSucesso, svAlerta, svErro };

struct TMensagemSEFAZ {
    std::int32_t cStat = 0; // 0 when the message does not come from a status code
    QString Titulo;
    QString Descricao;
    QString AcaoSugerida;
    TSeveridadeSEFAZ Severidade = svErro;
    bool PermiteRetry = false; // sending the same document again can succeed
};

TMensagemSEFAZ MontarMensagemSEFAZ(std::int32_t cStat, const QString& Titulo, const QString& Descricao,
                                   const QString& AcaoSugerida, TSeveridadeSEFAZ Severidade, bool PermiteRetry);

bool CStatAutorizado(int cStat);  // 100, 120, 150
bool CStatDuplicidade(int cStat); // 204, 539, 613
bool CStatDenegado(int cStat);    // 110, 301, 302, 303

TMensagemSEFAZ TraduzirCStat(int cStat, const QString& xMotivo);
// A free text: rejection, certificate failure, no answer, schema error or generic refusal.
TMensagemSEFAZ TraduzirRetornoSEFAZ(const QString& Texto);
TMensagemSEFAZ TraduzirErroSchema(const QString& Texto);
// The send got no answer and the text is not a rejection. Every failure of the transport reads
// "Erro Interno: <code>...", TLS ones included.
bool EhFalhaDeComunicacao(const QString& Texto);

// Whether the text is a rejection, and the code it implies (0 when none).
bool EhRejeicaoSEFAZ(const QString& Texto, int& Codigo);
// The suggested action for a schema field name.
QString AcaoPorCampo(const QString& Campo);

// The code table's row of that code: false for a code outside the table.
bool LinhaDaTabelaCStat(int cStat, TMensagemSEFAZ& Linha);

} // namespace kalvo
