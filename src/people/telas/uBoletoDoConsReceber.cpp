/*
 * Issues the boletos of a customer's marked titles. The order matters: question, customer, list,
 * marked titles, module, preparation, printing, optional e-mail, and last the marks and the
 * filter. A check that fails shows its box and returns, so the marks are reset only once printing
 * has been called.
 */
#include "people/telas/uBoletoDoConsReceber.h"

#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "people/telas/uCaixasCobrancaReceber.h"
#include "people/telas/uConsReceber.h"
#include "people/uBoletosDosMarcados.h"
#include "people/uRegrasConsReceber.h"
#include "people/udtmCBR.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uCampoLista.h"

#include <QCheckBox>

namespace kalvo {

void EmitirBoletosDoConsReceber(TfrmConsReceber& f)
{
    const TAcaoEmCurso emCurso(f.btnBoleto);
    TCaixasCobrancaReceber& cx = CaixasCobrancaReceber();
    auto aviso = [&](const QString& titulo, const QString& texto) {
        cx.mensagem(TCaixasCobrancaReceber::tcAviso, titulo, texto, {});
    };
    if (!cx.confirmar(QStringLiteral("Confirmação"), QStringLiteral("Tem certeza que deseja gerar boleto?")))
        return;
    const qint64 cliente = f.ClienteEscolhido();
    if (cliente <= 0) {
        aviso(QStringLiteral("Falta preencher"), QStringLiteral("Selecione o Cliente!"));
        f.cbCliente->setFocus();
        return;
    }
    db::ConsultaDados& lista = Dados->Conjuntos().qryCR;
    if (!lista.ativo() || lista.vazio()) {
        aviso(QStringLiteral("Nada encontrado"), QStringLiteral("Não existem contas a serem baixadas"));
        return;
    }
    // This looks at the row the list stands on; the marked titles are gathered separately just
    // below.
    if (lista.campo(QStringLiteral("SITUACAO")).comoTexto().trimmed() == QLatin1String("T")) {
        aviso(QStringLiteral("Atenção"), QStringLiteral("Conta já baixada!"));
        return;
    }
    const TMarcadosParaBoleto marcados = MarcadosParaBoleto(Dados->Transacao(), Dados->idEmpresa, cliente);
    if (marcados.titulos.isEmpty()) {
        aviso(QStringLiteral("Falta preencher"), QStringLiteral("Clique na aba Receber e selecione as Parcelas!"));
        return;
    }
    // The boleto module is a global pointer that may be null, so it is tested before its first
    // use.
    if (!dtmCBR) {
        cx.mensagem(TCaixasCobrancaReceber::tcErro, QStringLiteral("Registro Online"),
                    QStringLiteral("O módulo de boleto não está carregado."), {});
        return;
    }
    QString msg;
    // A false result with an empty `msg` ends the action without a box.
    if (!dtmCBR->PrepararEmissaoDosTitulos(marcados.titulos, QStringLiteral("Financeiro"), msg)) {
        if (!msg.isEmpty())
            cx.mensagem(TCaixasCobrancaReceber::tcErro, QStringLiteral("Registro Online"), msg, {});
        return;
    }
    dtmCBR->ImprimirBoletos(dtmCBR->KvBoleto1());
    if (cx.confirmar(QStringLiteral("Confirmação"),
                     QStringLiteral("Deseja enviar boleto(s) para o email do cliente?"))) {
        // The stored address is only the starting text. Cancelling the prompt or leaving it blank
        // skips the sending, and the marks are still updated.
        QString email = marcados.email;
        if (cx.pedirTexto(QStringLiteral("Email do Cliente"), QStringLiteral("Email:"), email)
            && !email.trimmed().isEmpty())
            dtmCBR->EnviarEmal(email.trimmed(), marcados.razao);
    }
    // Only the changed FLAG columns are written: the boleto numbers just stored stay.
    MarcarTodosReceber(lista, f.ChckSeleciona->isChecked(), Dados->idUsuario);
    // Comes after the marks are written, so the filtered list is built from their new state.
    f.Filtrar();
}

} // namespace kalvo
