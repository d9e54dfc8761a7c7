// The smart-POS transactions browser offscreen over the embedded database and the fake service.

#include "ModuloSuperTefDeTeste.h"

#include "payments/smartpos/telas/uFrmConsultaTransacoesSuperTEF.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QLineEdit>

namespace {

// Turns two existing lines into paid card payments inside the current month: VISA 601 today at
// 10:00 and ELO 602 on the 1st at 09:00. On the first day of a month both share a date, and the
// hours still keep 601 the later one.
class Navegador : public Modulo {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the updates below need rows 1 and 2 to exist.
        Modulo::SetUp();
        const QDate hoje = QDate::currentDate();
        exec(U("update VENDAS_FPG set CODIGOPAGAMENTO = '601', FEZ_TEF = 'S', BANDEIRA = 'VISA', TEF_STATUS = 'Pago', "
               "TIPO_TEF = '2', VALORPAGAMENTO = 15.5, NSU = 'N601', DT_TEF = '%1 10:00:00' where CODIGO = 1")
                 .arg(hoje.toString(QStringLiteral("yyyy-MM-dd"))));
        exec(U("update VENDAS_FPG set CODIGOPAGAMENTO = '602', FEZ_TEF = 'S', BANDEIRA = 'ELO', TEF_STATUS = 'Pago', "
               "TIPO_TEF = '1', VALORPAGAMENTO = 20, DT_TEF = '%1 09:00:00' where CODIGO = 2")
                 .arg(QDate(hoje.year(), hoje.month(), 1).toString(QStringLiteral("yyyy-MM-dd"))));
        // Only 601 gets a scripted reply here: it is the payment whose synchronized details the
        // test looks for.
        s.Detalhes(601, {{200, SuperTefFalso::Aprovado(601)}});
    }
};

} // namespace

TEST_F(Navegador, AbreSincronizandoOMesEMostraOPrimeiro)
{
    TfrmConsultaTransacoesSuperTEF f(*m);
    QStringList falhas;
    // Attached before show, so a failure while opening is caught too; the final check expects
    // exactly one text, hence none from the opening.
    f.Falhou = [&](const QString& t) { falhas << t; };
    f.resize(1000, 640);
    f.show();
    const QDate hoje = QDate::currentDate();
    const QByteArray periodo = "data_inicial=" + QDate(hoje.year(), hoje.month(), 1).toString("yyyy-MM-dd").toLatin1()
                               + "&data_final=" + hoje.toString("yyyy-MM-dd").toLatin1();
    ASSERT_FALSE(s.servidor.Pedidos().isEmpty());
    EXPECT_TRUE(s.servidor.Pedidos().first().caminho.contains(periodo));
    // The list holds "Todas" plus the brands of the two seeded rows.
    EXPECT_EQ(f.Bandeiras()->Itens(), (QStringList{U("Todas"), U("ELO"), U("VISA")}));
    EXPECT_EQ(f.Status()->Texto(), U("Todos"));
    EXPECT_EQ(f.Grade()->model()->rowCount(), 2);
    EXPECT_TRUE(f.Memo().startsWith(U("Resumo da transacao"))) << f.Memo().toStdString();
    EXPECT_TRUE(f.Memo().contains(U("ID SuperTEF: 601")));
    EXPECT_TRUE(f.Memo().contains(U("Detalhes sincronizados do SuperTEF")));
    const QByteArray amostras = qgetenv("KALVO_AMOSTRAS");
    if (!amostras.isEmpty())
        f.grab().save(QString::fromLocal8Bit(amostras) + QStringLiteral("/supertef_consulta.png"));

    // An inverted period says so and keeps the list.
    f.DataInicial()->Edit()->setText(hoje.addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
    f.DataFinal()->Edit()->setText(hoje.toString(QStringLiteral("dd/MM/yyyy")));
    // With tomorrow as the start and today as the end, the filter stops at the message.
    f.btnFiltrarClick();
    EXPECT_EQ(falhas, QStringList{U("A data final deve ser maior ou igual à data inicial.")});
    EXPECT_EQ(f.Grade()->model()->rowCount(), 2);
}
