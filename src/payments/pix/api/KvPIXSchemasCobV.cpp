/*
 * Moves due-date charges between memory, JSON and INI. A composite record handles its own fields
 * and passes the same call on to its parent class and to the nested records it owns, so one read
 * or write at the top walks down the whole tree. ordered_json keeps insertion order, which makes
 * the order of calls in the write hooks the order of the keys in the output. INI loading exists
 * for the request and the revision alone and goes through LerIniComum. Nested records are created
 * in the constructors and afterwards emptied or filled in place.
 */
#include "payments/pix/api/KvPIXSchemasCobV.h"

#include "base/IniFile.h"
#include "payments/pix/api/KvPIXJson.h"
#include "payments/pix/api/KvPIXUtil.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

namespace {

// The operator's date, dd/mm/yyyy, with or without a time after it.
QDate DataLocal(const QString& texto)
{
    // Keeping ten characters after the trim drops a time such as " 14:30", which would make the
    // strict pattern fail. Empty or malformed text gives an invalid QDate, which the callers test
    // or store rather than treat as an error.
    return QDate::fromString(texto.trimmed().left(10), QStringLiteral("dd/MM/yyyy"));
}

// Keeps a number from the INI inside its enum. It relies on enumerators that run without gaps from
// 0 and on ultimo being the last accepted one: with pvmPercentual (2) as the limit, 2 is kept,
// while 3 and -1 both give E(0). An enumerator appended to one of these enums stays unreachable
// from the INI until the limit at the call is raised.
template <class E>
E Ordinal(qint64 n, E ultimo)
{
    return n >= 0 && n <= qint64(ultimo) ? E(n) : E(0);
}

} // namespace

TKvPIXCalendarioCobVBase::TKvPIXCalendarioCobVBase(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

TKvPIXCampos TKvPIXCalendarioCobVBase::Campos()
{
    // The table holds the addresses of this object's members, so it must not outlive the object.
    // criacao is listed at this level, so the request's calendar carries it too, although it has
    // no public getter for it.
    return {{"criacao", &criacao_},
            {"dataDeVencimento", &dataDeVencimento_},
            {"validadeAposVencimento", &validadeAposVencimento_, TKvPIXCampo::escSeNaoNegativo}};
}

void TKvPIXCalendarioCobVGerada::Setcriacao(const QDate& valor)
{
    // Midnight in UTC keeps the calendar day from being moved by the machine's time zone. The bias
    // already held is passed on, so a date set after Setcriacao_Bias(-180) keeps -180; an invalid
    // date replaces the whole value, bias included, by the default.
    criacao_ = valor.isValid() ? TKvPIXDataHora(QDateTime(valor, QTime(0, 0), Qt::UTC), criacao_.Bias())
                               : TKvPIXDataHora();
}

void TKvPIXCalendarioCobVGerada::Setcriacao_Bias(int valor)
{
    // The clock reading is handed over as Relogio() returns it, with no conversion to the new bias
    // here.
    criacao_ = TKvPIXDataHora(criacao_.Relogio(), valor);
}

TKvPIXDescontoDataFixa::TKvPIXDescontoDataFixa(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

bool TKvPIXDescontoDataFixa::IsEmpty() const
{
    // An "or" where the composite blocks use "and": half an entry counts as empty. A valid date
    // with a value of 0 is empty, and so is 5.00 without a date.
    return !data.isValid() || valorPerc.EhZero();
}

TKvPIXCampos TKvPIXDescontoDataFixa::Campos()
{
    return {{"data", &data, TKvPIXCampo::escSempre}, {"valorPerc", &valorPerc, TKvPIXCampo::escSempre}};
}

void TKvPIXDescontoDataFixa::AssignSchema(const TKvPIXSchema& Source)
{
    // A source of another type fails the cast and is ignored, leaving this entry unchanged.
    if (const auto* d = dynamic_cast<const TKvPIXDescontoDataFixa*>(&Source))
        Assign(*d);
}

TKvPIXDesconto::TKvPIXDesconto(const QString& ObjectName)
    : TKvPIXSchema(ObjectName), descontos_(std::make_unique<TKvPIXDescontosDataFixa>())
{
    Clear();
}

TKvPIXDesconto::~TKvPIXDesconto() = default;

void TKvPIXDesconto::Clear()
{
    modalidade = pdmNenhum;
    valorPerc = {};
    descontos_->Clear();
}

bool TKvPIXDesconto::IsEmpty() const
{
    return valorPerc.EhZero() && modalidade == pdmNenhum && descontos_->IsEmpty();
}

void TKvPIXDesconto::Assign(const TKvPIXDesconto& Source)
{
    modalidade = Source.modalidade;
    valorPerc = Source.valorPerc;
    descontos_->Assign(*Source.descontos_);
}

void TKvPIXDesconto::DoWriteToJSon(ordered_json& AJSon) const
{
    if (modalidade == pdmNenhum)
        return;
    AJSon["modalidade"] = int(modalidade);
    // The comparison depends on the order of the enum. Mode 2 (pdmPercentual) writes the list of
    // dated discounts, mode 3 (pdmValorDiaCorrido) the single valorPerc; whatever is held for the
    // other form is not written.
    if (modalidade > pdmPercentual)
        EscreverValorPIX(AJSon, "valorPerc", valorPerc);
    else
        descontos_->WriteToJSon(AJSon);
}

void TKvPIXDesconto::DoReadFromJSon(const ordered_json& AJSon)
{
    // The mode has to be read first, since it decides which of the two forms is looked for.
    modalidade = TKvPIXDescontoModalidade(LerInteiroPIX(AJSon, "modalidade"));
    if (modalidade > pdmPercentual)
        valorPerc = LerValorPIX(AJSon, "valorPerc");
    else
        descontos_->ReadFromJSon(AJSon);
}

TKvPIXCobVValor::TKvPIXCobVValor(const QString& ObjectName)
    : TKvPIXSchema(ObjectName),
      abatimento_(std::make_unique<TKvPIXModalidadeValor>(QStringLiteral("abatimento"))),
      desconto_(std::make_unique<TKvPIXDesconto>()),
      juros_(std::make_unique<TKvPIXJuros>()),
      multa_(std::make_unique<TKvPIXModalidadeValor>(QStringLiteral("multa")))
{
    Clear();
}

TKvPIXCobVValor::~TKvPIXCobVValor() = default;

void TKvPIXCobVValor::Clear()
{
    original = {};
    abatimento_->Clear();
    desconto_->Clear();
    juros_->Clear();
    multa_->Clear();
}

bool TKvPIXCobVValor::IsEmpty() const
{
    return original.EhZero() && abatimento_->IsEmpty() && desconto_->IsEmpty() && juros_->IsEmpty()
        && multa_->IsEmpty();
}

void TKvPIXCobVValor::Assign(const TKvPIXCobVValor& Source)
{
    original = Source.original;
    abatimento_->Assign(*Source.abatimento_);
    desconto_->Assign(*Source.desconto_);
    juros_->Assign(*Source.juros_);
    multa_->Assign(*Source.multa_);
}

void TKvPIXCobVValor::DoWriteToJSon(ordered_json& AJSon) const
{
    EscreverValorPIX(AJSon, "original", original);
    abatimento_->WriteToJSon(AJSon);
    desconto_->WriteToJSon(AJSon);
    juros_->WriteToJSon(AJSon);
    multa_->WriteToJSon(AJSon);
}

void TKvPIXCobVValor::DoReadFromJSon(const ordered_json& AJSon)
{
    original = LerValorPIX(AJSon, "original");
    abatimento_->ReadFromJSon(AJSon);
    desconto_->ReadFromJSon(AJSon);
    juros_->ReadFromJSon(AJSon);
    multa_->ReadFromJSon(AJSon);
}

TKvPIXCobVSolicitada::TKvPIXCobVSolicitada(const QString& ObjectName)
    : TKvPIXCobBaseCopiaCola(ObjectName),
      calendario_(std::make_unique<TKvPIXCalendarioCobVSolicitada>()),
      devedor_(std::make_unique<TKvPIXDadosDevedor>()),
      loc_(std::make_unique<TKvPIXLocationCobSolicitada>()),
      valor_(std::make_unique<TKvPIXCobVValor>())
{
}

TKvPIXCobVSolicitada::~TKvPIXCobVSolicitada() = default;

void TKvPIXCobVSolicitada::Clear()
{
    TKvPIXCobBaseCopiaCola::Clear();
    calendario_->Clear();
    devedor_->Clear();
    loc_->Clear();
    valor_->Clear();
}

bool TKvPIXCobVSolicitada::IsEmpty() const
{
    return TKvPIXCobBaseCopiaCola::IsEmpty() && calendario_->IsEmpty() && devedor_->IsEmpty() && loc_->IsEmpty()
        && valor_->IsEmpty();
}

void TKvPIXCobVSolicitada::Assign(const TKvPIXCobVSolicitada& Source)
{
    TKvPIXCobBaseCopiaCola::Assign(Source);
    calendario_->Assign(*Source.calendario_);
    devedor_->Assign(*Source.devedor_);
    loc_->Assign(*Source.loc_);
    valor_->Assign(*Source.valor_);
}

void TKvPIXCobVSolicitada::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXCobBaseCopiaCola::DoWriteToJSon(AJSon);
    calendario_->WriteToJSon(AJSon);
    devedor_->WriteToJSon(AJSon);
    loc_->WriteToJSon(AJSon);
    valor_->WriteToJSon(AJSon);
}

void TKvPIXCobVSolicitada::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXCobBaseCopiaCola::DoReadFromJSon(AJSon);
    calendario_->ReadFromJSon(AJSon);
    devedor_->ReadFromJSon(AJSon);
    loc_->ReadFromJSon(AJSon);
    valor_->ReadFromJSon(AJSon);
}

void TKvPIXCobVSolicitada::LerIniComum(const TIniFile& ini, const QString& secao)
{
    // Absent keys come back as empty text or 0 and are passed on like any others, so loading does
    // not merge the section into what the record held before.
    auto texto = [&](const char* chave) { return ini.ReadString(secao, QLatin1String(chave), {}); };
    auto inteiro = [&](const char* chave) { return ini.ReadInteger(secao, QLatin1String(chave), 0); };
    Setchave(texto("chave"));
    SetsolicitacaoPagador(texto("solicitacaoPagador"));
    // The request's calendar publishes no creation; it is the shared field all the same.
    const QDate criacao = DataLocal(texto("criacao"));
    // Reached through the friendship declared in the base calendar. A missing or unreadable date
    // gives the default TKvPIXDataHora, and criacaoBias is then not used.
    calendario_->criacao_ = criacao.isValid()
        ? TKvPIXDataHora(QDateTime(criacao, QTime(0, 0), Qt::UTC), inteiro("criacaoBias"))
        : TKvPIXDataHora();
    calendario_->SetdataDeVencimento(DataLocal(texto("dataDeVencimento")));
    calendario_->SetvalidadeAposVencimento(inteiro("validadeAposVencimento"));
    valor_->original = TextoParaValorPIX(texto("valorOriginal"));
    // The limit has to be the last enumerator of the block's own enum: 8 is a valid mode for the
    // interest but gives pvmNenhum for the fine.
    valor_->multa().modalidade = Ordinal(inteiro("multaModalidade"), pvmPercentual);
    valor_->multa().valorPerc = TextoParaValorPIX(texto("multaValorPercentual"));
    valor_->juros().modalidade = Ordinal(inteiro("jurosModalidade"), pjmPercentualAnoDiasUteis);
    valor_->juros().valorPerc = TextoParaValorPIX(texto("jurosValorPercentual"));
    valor_->abatimento().modalidade = Ordinal(inteiro("abatimentoModalidade"), pvmPercentual);
    valor_->abatimento().valorPerc = TextoParaValorPIX(texto("abatimentoValorPercentual"));
    valor_->desconto().modalidade = Ordinal(inteiro("descontoModalidade"), pdmPercentualDiaUtil);
    valor_->desconto().valorPerc = TextoParaValorPIX(texto("descontoValorPercentual"));
    devedor_->Setcpf(texto("devedorCPF"));
    devedor_->Setcnpj(texto("devedorCNPJ"));
    devedor_->Setnome(texto("devedorNome"));
}

void TKvPIXCobVSolicitada::DoLoadFromIni(const TIniFile& ini)
{
    const QString secao = QStringLiteral("CobVSolicitada");
    LerIniComum(ini, secao);
    auto texto = [&](const char* chave) { return ini.ReadString(secao, QLatin1String(chave), {}); };
    devedor_->Setemail(texto("devedorEmail"));
    devedor_->Setlogradouro(texto("devedorLogradouro"));
    devedor_->Setcidade(texto("devedorCidade"));
    devedor_->Setuf(texto("devedorUF"));
    devedor_->Setcep(texto("devedorCEP"));
    // Takes no section name because the entries sit in numbered sections of their own, the same
    // for request and revision.
    LerIniInfoAdicionais(ini);
}

TKvPIXCobVRevisada::TKvPIXCobVRevisada(const QString& ObjectName) : TKvPIXCobVSolicitada(ObjectName) {}

void TKvPIXCobVRevisada::Clear()
{
    TKvPIXCobVSolicitada::Clear();
    status = stcNENHUM;
}

bool TKvPIXCobVRevisada::IsEmpty() const
{
    return TKvPIXCobVSolicitada::IsEmpty() && status == stcNENHUM;
}

void TKvPIXCobVRevisada::Assign(const TKvPIXCobVRevisada& Source)
{
    TKvPIXCobVSolicitada::Assign(Source);
    status = Source.status;
}

void TKvPIXCobVRevisada::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXCobVSolicitada::DoWriteToJSon(AJSon);
    // Without a status the key is left out, so a revision of other fields says nothing about it.
    // The created charge passes its status on without this test.
    if (status != stcNENHUM)
        EscreverTextoPIX(AJSon, "status", StatusCobrancaParaTexto(status));
}

void TKvPIXCobVRevisada::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXCobVSolicitada::DoReadFromJSon(AJSon);
    status = TextoParaStatusCobranca(LerTextoPIX(AJSon, "status"));
}

void TKvPIXCobVRevisada::DoLoadFromIni(const TIniFile& ini)
{
    const QString secao = QStringLiteral("CobVRevisada");
    // LerIniComum is called directly, because the parent's DoLoadFromIni would read the
    // CobVSolicitada section instead.
    LerIniComum(ini, secao);
    // The INI gives the status as a number, while the JSON uses its text. Numbers outside 0 to
    // stcREMOVIDA_PELO_PSP fall back to the enumerator with value 0.
    status = Ordinal(ini.ReadInteger(secao, QStringLiteral("status"), 0), stcREMOVIDA_PELO_PSP);
    LerIniInfoAdicionais(ini);
}

TKvPIXCobVGerada::TKvPIXCobVGerada(const QString& ObjectName)
    : TKvPIXCobBaseCopiaCola(ObjectName),
      calendario_(std::make_unique<TKvPIXCalendarioCobVGerada>()),
      devedor_(std::make_unique<TKvPIXDadosDevedor>()),
      recebedor_(std::make_unique<TKvPIXDadosRecebedor>()),
      loc_(std::make_unique<TKvPIXLocationCompleta>()),
      valor_(std::make_unique<TKvPIXCobVValor>())
{
}

TKvPIXCobVGerada::~TKvPIXCobVGerada() = default;

void TKvPIXCobVGerada::SettxId(const QString& valor)
{
    const QString t = AparadoPIX(valor);
    // Empty text skips the check, so an identifier can be cleared even under IsBacen. The limits
    // are passed as maximum, then minimum: 25 characters are too few, 26 to 35 pass on length. The
    // test comes before the assignment, so a raised error leaves the previous txId_ in place.
    if (IsBacen() && !t.isEmpty())
        LevantarSeErroPIX(ConferirTxId(t, 35, 26));
    txId_ = t;
}

void TKvPIXCobVGerada::Clear()
{
    TKvPIXCobBaseCopiaCola::Clear();
    calendario_->Clear();
    devedor_->Clear();
    recebedor_->Clear();
    loc_->Clear();
    valor_->Clear();
    txId_.clear();
    revisao_ = 0;
    status = stcNENHUM;
}

bool TKvPIXCobVGerada::IsEmpty() const
{
    return TKvPIXCobBaseCopiaCola::IsEmpty() && calendario_->IsEmpty() && devedor_->IsEmpty() && recebedor_->IsEmpty()
        && loc_->IsEmpty() && valor_->IsEmpty() && txId_.isEmpty() && revisao_ == 0 && status == stcNENHUM;
}

void TKvPIXCobVGerada::Assign(const TKvPIXCobVGerada& Source)
{
    TKvPIXCobBaseCopiaCola::Assign(Source);
    calendario_->Assign(*Source.calendario_);
    devedor_->Assign(*Source.devedor_);
    recebedor_->Assign(*Source.recebedor_);
    loc_->Assign(*Source.loc_);
    valor_->Assign(*Source.valor_);
    txId_ = Source.txId_;
    revisao_ = Source.revisao_;
    status = Source.status;
}

void TKvPIXCobVGerada::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXCobBaseCopiaCola::DoWriteToJSon(AJSon);
    calendario_->WriteToJSon(AJSon);
    devedor_->WriteToJSon(AJSon);
    recebedor_->WriteToJSon(AJSon);
    loc_->WriteToJSon(AJSon);
    valor_->WriteToJSon(AJSon);
    EscreverTextoPIX(AJSon, "txid", txId_);
    // Assigned directly, so the key is present even for revision 0.
    AJSon["revisao"] = revisao_;
    EscreverTextoPIX(AJSon, "status", StatusCobrancaParaTexto(status));
}

void TKvPIXCobVGerada::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXCobBaseCopiaCola::DoReadFromJSon(AJSon);
    calendario_->ReadFromJSon(AJSon);
    devedor_->ReadFromJSon(AJSon);
    recebedor_->ReadFromJSon(AJSon);
    loc_->ReadFromJSon(AJSon);
    valor_->ReadFromJSon(AJSon);
    // Reading assigns the members directly: the length check of SettxId and the floor at 0 of
    // Setrevisao apply to values set through the setters, not to those received.
    txId_ = LerTextoPIX(AJSon, "txid");
    revisao_ = LerInteiro32PIX(AJSon, "revisao");
    status = TextoParaStatusCobranca(LerTextoPIX(AJSon, "status"));
}

TKvPIXCobVCompleta::TKvPIXCobVCompleta(const QString& ObjectName)
    : TKvPIXCobVGerada(ObjectName), pix_(std::make_unique<TKvPIXArray>(QStringLiteral("pix")))
{
}

TKvPIXCobVCompleta::~TKvPIXCobVCompleta() = default;

void TKvPIXCobVCompleta::Clear()
{
    TKvPIXCobVGerada::Clear();
    pix_->Clear();
}

bool TKvPIXCobVCompleta::IsEmpty() const
{
    return TKvPIXCobVGerada::IsEmpty() && pix_->IsEmpty();
}

void TKvPIXCobVCompleta::Assign(const TKvPIXCobVCompleta& Source)
{
    TKvPIXCobVGerada::Assign(Source);
    pix_->Assign(*Source.pix_);
}

void TKvPIXCobVCompleta::AssignSchema(const TKvPIXSchema& Source)
{
    // The cast accepts a TKvPIXCobVCompleta or a class derived from it; a source that is just a
    // TKvPIXCobVGerada changes nothing, although that is the parent type.
    if (const auto* c = dynamic_cast<const TKvPIXCobVCompleta*>(&Source))
        Assign(*c);
}

void TKvPIXCobVCompleta::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXCobVGerada::DoWriteToJSon(AJSon);
    pix_->WriteToJSon(AJSon);
}

void TKvPIXCobVCompleta::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXCobVGerada::DoReadFromJSon(AJSon);
    pix_->ReadFromJSon(AJSon);
}

} // namespace kalvo::pix
