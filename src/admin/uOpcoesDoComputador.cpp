/*
 * Describes the settings of one computer as data and answers small questions about them from its
 * arguments alone. OpcoesDoComputador hands out the option table, where each row says on which tab
 * and section a field stands and which data source and column hold it. For a list field, the
 * column name leads to ListaDaColuna, which gives the texts to show and the values to store. The
 * remaining functions decide which buttons apply, word the refusals and choose colours. The tables
 * are filled at program start and not changed afterwards, so there is no state to keep between
 * calls and no order to follow.
 */
#include "admin/uOpcoesDoComputador.h"

#include <algorithm>

namespace kalvo {

namespace {

// Tab titles, which also serve as the tab key in kOpcoes. A new tab needs its constant here, its
// rows in the table and a place in AbasDoComputador. The accents are UTF-8, hence fromUtf8 where
// they are read.
const char* const kModo = "Modo do caixa";
const char* const kImpressoras = "Impressoras";
const char* const kNFCe = "NFC-e deste caixa";
const char* const kBalanca = "Balança";
const char* const kTef = "TEF";
const char* const kSat = "SAT";

// Data source names as TDmConfiguracoes::ConsultaDoFonte knows them. They decide how far a change
// reaches: dsTerminal is the row of one computer in VENDAS_TERMINAIS, while dsEmpresa and
// dsParametros are rows of the company, shared by all its computers.
const char* const kT = "dsTerminal";
const char* const kE = "dsEmpresa";
const char* const kP = "dsParametros";

// Section titles inside the tabs. Rows of one section repeat the same constant, so a title is
// changed in one place.
const char* const kFechamento = "Fechamento da venda";
const char* const kDaEmpresa = "Da empresa (vale para todos os computadores)";
const char* const kCaixa = "Caixa";
const char* const kAbasKalvo = "Abas do Kalvo";
const char* const kSemServidor = "Sem o servidor";
const char* const kCupom = "Impressora de cupom";
const char* const kComum = "Impressora comum (A4) e cozinha";
const char* const kBobina = "Bobina ESC/POS (DANFE da NFC-e e SAT)";
const char* const kSerie = "Série e numeração da NFC-e";
const char* const kCartaoBalanca = "Balança de checkout (serial)";
const char* const kCartaoTef = "TEF (cartão pelo PIN-pad)";
const char* const kCartaoSat = "SAT e MF-e nesta máquina";

// Each row gives tab, section, label, data source, column, kind of control and hint. Rows of the
// same tab and section stand together; keep new ones beside their group. A row of kind tocLista
// needs an entry in kListas with the same column name, or ListaDaColuna returns nothing to choose
// from. Five rows do not belong to the computer: CAIXA_RAPIDO, EXIBIR_FOTO_PRODUTO, USA_KALVO and
// SEGUNDA_VIA_NFCE are stored in EMPRESA and CODIGO_ATIVACAO in VENDAS_PARAMETROS, so editing them
// on one computer changes them for the whole company.
const std::vector<TOpcaoDoComputador> kOpcoes = {
    {kModo, kFechamento, "O que o fechamento faz sozinho", kT, "FLAG", tocLista,
     "Com o operador escolhendo, valem os quatro botões abaixo."},
    {kModo, kFechamento, "Mostrar o botão F4 · Transmitir (NFC-e)", kT, "EXIBE_F4", tocMarca,
     "O botão que transmite a NFC-e no fechamento."},
    {kModo, kFechamento, "Mostrar o botão F5 · Pedido", kT, "EXIBE_F5", tocMarca, "O pedido não fiscal."},
    {kModo, kFechamento, "Mostrar o botão F6 · Finalizar", kT, "EXIBE_F6", tocMarca,
     "Conclui a venda sem documento e sem papel."},
    {kModo, kFechamento, "Mostrar o botão F7 · NF-e", kT, "EXIBE_F7", tocMarca, "Emite a NF-e 55 pelo fechamento."},
    {kModo, kDaEmpresa, "Caixa rápido", kE, "CAIXA_RAPIDO", tocMarca,
     "O produto lido entra com o preço cadastrado; desligado, o operador digita quantidade e preço."},
    {kModo, kDaEmpresa, "Mostrar a foto do produto no Kalvo", kE, "EXIBIR_FOTO_PRODUTO", tocMarca,
     "A foto do produto aparece na tela de venda."},
    {kModo, kDaEmpresa, "Usar o Kalvo no Tarvela", kE, "USA_KALVO", tocMarca,
     "Mostra o menu da tela de venda na retaguarda."},
    {kModo, kCaixa, "Este computador é um caixa", kT, "EH_CAIXA", tocMarca,
     "Ligado: abre e fecha o caixa, faz sangria e recebe; desligado: a tela de venda trabalha como pré-venda."},
    {kModo, kCaixa, "Relatório do fechamento de caixa", kT, "TIPOFECHAMENTO", tocLista,
     "O relatório impresso no fechamento do caixa. Obrigatório."},
    {kModo, kCaixa, "Fechamento A4 padrão em meia folha", kT, "MEIAFOLHA", tocMarca,
     "Só com o \"A4 padrão\"; com outro relatório, a gravação desliga."},
    {kModo, kCaixa, "Abrir a gaveta de dinheiro ao concluir a venda", kT, "USAGAVETA", tocMarca,
     "O pulso sai pela impressora de cupom."},
    {kModo, kAbasKalvo, "Mostrar a venda de balcão", kT, "KALVO", tocMarca,
     "Nos modos de mesa e delivery, mostra também a aba da venda de balcão."},
    {kModo, kAbasKalvo, "Mostrar as mesas", kT, "RESTAURANTE", tocMarca, "A aba das mesas do restaurante."},
    {kModo, kAbasKalvo, "Mostrar o delivery", kT, "DELIVERY", tocMarca, "A aba do delivery vem antes das mesas."},
    {kModo, kAbasKalvo, "Pedir o nome ao abrir a mesa", kT, "PEDE_NOME_MESA", tocMarca,
     "Pergunta o nome do cliente quando a mesa abre."},
    {kModo, kSemServidor, "Como este computador usa a cópia do banco", kT, "PAPEL_SEM_SERVIDOR", tocLista,
     "\"Caixa\": a tela de venda sempre vende na cópia mantida pelo Marvesto; \"Tarvela remoto\": a retaguarda de um "
     "computador remoto trabalha na cópia."},
    {kModo, kSemServidor, "Série da NF-e deste caixa sem o servidor", kT, "SERIE_NFE_SEM_SERVIDOR", tocTexto,
     "A série da NF-e emitida enquanto o servidor está fora; vazia: sem NF-e sem o servidor."},

    {kImpressoras, kCupom, "Como sai o documento deste caixa", kT, "TIPOIMPRESSORA", tocLista,
     "A4, bobina por comandos ESC/POS ou bobina desenhada."},
    {kImpressoras, kCupom, "Modelo da impressora de cupom", kT, "MODELO", tocLista,
     "\"TEXTO\" imprime texto simples."},
    {kImpressoras, kCupom, "Porta da impressora de cupom", kT, "PORTA", tocPorta,
     "Uma porta serial (/dev/ttyS0, /dev/ttyUSB0), \"LPT1\", ou \"RAW:\" e o nome da fila de impressão."},
    {kImpressoras, kCupom, "Velocidade (impressora serial)", kT, "VELOCIDADE", tocLista,
     "Obrigatória para gravar."},
    {kImpressoras, kCupom, "Colunas por linha", kT, "COLUNAS", tocTexto,
     "A largura do pedido, do cupom e do resumo do caixa."},
    {kImpressoras, kCupom, "Vias do pedido", kT, "NVIAS", tocTexto, "Cópias do pedido não fiscal."},
    {kImpressoras, kCupom, "Perguntar o destino do cupom", kT, "IMPRIME", tocMarca,
     "Cada venda pergunta papel (F8) ou WhatsApp (F9); desligado: papel."},
    {kImpressoras, kCupom, "Perguntar a 2ª via do pedido", kE, "SEGUNDA_VIA_NFCE", tocMarca,
     "Com uma via, pergunta se imprime outra."},
    {kImpressoras, kCupom, "Mostrar a prévia na tela antes de imprimir", kT, "IMPRIME_PREVIEW", tocMarca,
     "Mostra o documento na tela antes de mandar para a impressora."},
    {kImpressoras, kComum, "Impressora comum", kT, "IMPRESSORA_FORTESREPORT", tocImpressora,
     "Vazia: a impressora padrão deste computador."},
    {kImpressoras, kComum, "Impressora da cozinha", kT, "CAMINHO_COZINHA", tocPorta,
     "Onde saem os pedidos da cozinha."},
    {kImpressoras, kComum, "Impressora do bar", kT, "CAMINHO_BAR", tocPorta, "Onde saem os pedidos do bar."},
    {kImpressoras, kBobina, "Largura da bobina", kT, "LARGURA_BOBINA", tocTexto,
     "Em pontos: 302 para a bobina de 80 mm, 280 para a de 58 mm."},
    {kImpressoras, kBobina, "Margem superior", kT, "MARGEM_SUPERIOR", tocTexto, "Margem do DANFE na bobina."},
    {kImpressoras, kBobina, "Margem inferior", kT, "MARGEM_INFERIOR", tocTexto, "Margem do DANFE na bobina."},
    {kImpressoras, kBobina, "Margem esquerda", kT, "MARGEM_ESQUERDA", tocTexto, "Margem do DANFE na bobina."},
    {kImpressoras, kBobina, "Margem direita", kT, "MARGEM_DIREITA", tocTexto, "Margem do DANFE na bobina."},
    {kImpressoras, kBobina, "Espaço entre linhas", kT, "ESPACO_ENTRE_LINHAS", tocTexto,
     "O espaço que a impressora deixa entre as linhas."},
    {kImpressoras, kBobina, "Linhas entre um cupom e outro", kT, "LINHAS_ENTRE_CUPOM", tocTexto,
     "O papel que avança antes do corte."},
    {kImpressoras, kBobina, "Página de código (acentuação)", kT, "PAGINA_CODIGO", tocLista,
     "Como a impressora recebe os acentos."},
    {kImpressoras, kBobina, "QR Code ao lado dos dados", kT, "QRCODE_LATERAL", tocMarca,
     "O QR Code da NFC-e ao lado do texto."},
    {kImpressoras, kBobina, "Logotipo: código 1 (KC1)", kT, "L1", tocTexto,
     "O logotipo guardado na memória da impressora."},
    {kImpressoras, kBobina, "Logotipo: código 2 (KC2)", kT, "L2", tocTexto,
     "O logotipo guardado na memória da impressora."},
    {kImpressoras, kBobina, "Logotipo: ampliação horizontal", kT, "L3", tocTexto,
     "O logotipo guardado na memória da impressora."},
    {kImpressoras, kBobina, "Logotipo: ampliação vertical", kT, "L4", tocTexto,
     "O logotipo guardado na memória da impressora."},

    {kNFCe, kSerie, "Série da NFC-e deste caixa", kT, "SERIE", tocTexto,
     "Cada caixa emite na sua própria série; vale também para o CF-e."},
    {kNFCe, kSerie, "Recomeçar no número inicial", kT, "USAR_NUMERO_INICIAL", tocMarca,
     "Uma vez só: a próxima NFC-e sai com o número abaixo e a opção se desliga."},
    {kNFCe, kSerie, "Número inicial", kT, "NUMERACAO_INICIAL", tocTexto,
     "O número da próxima NFC-e, com a opção acima ligada."},

    {kBalanca, kCartaoBalanca, "Ler o peso da balança neste caixa", kT, "LER_PESO", tocMarca,
     "Liga a balança quando a tela de venda abre."},
    {kBalanca, kCartaoBalanca, "Modelo da balança", kT, "BALANCA_MARCA", tocLista, "O protocolo da balança."},
    {kBalanca, kCartaoBalanca, "Porta da balança", kT, "BALANCA_PORTA", tocLista,
     "A porta serial em que a balança está ligada."},
    {kBalanca, kCartaoBalanca, "Velocidade", kT, "BALANCA_VELOCIDADE", tocLista, "A velocidade da porta serial."},
    {kBalanca, kCartaoBalanca, "Bits de dados", kT, "BALANCA_DATABITS", tocLista, "Como a balança manda cada byte."},
    {kBalanca, kCartaoBalanca, "Paridade", kT, "BALANCA_PARIDADE", tocLista, "Como a balança confere cada byte."},
    {kBalanca, kCartaoBalanca, "Stop bits", kT, "BALANCA_STOPBITS", tocLista, "Como a balança termina cada byte."},
    {kBalanca, kCartaoBalanca, "Controle de fluxo", kT, "BALANCA_HANDSHAKING", tocLista,
     "Como a porta espera a balança."},

    {kTef, kCartaoTef, "Usar o TEF neste caixa", kT, "USA_TEF", tocMarca,
     "Liga o PIN-pad quando a tela de venda abre e manda os cartões para o TEF no fechamento."},
    {kTef, kCartaoTef, "Confirmar a transação automaticamente", kT, "TEF_CONFIRMA_TRANS_AUTO", tocMarca,
     "Confirma a transação aprovada sem perguntar."},
    {kTef, kCartaoTef, "Aceitar desconto na transação", kT, "TEF_SUPORTA_DESCONTO", tocMarca,
     "A rede pode dar desconto no valor do cartão."},
    {kTef, kCartaoTef, "Aceitar saque", kT, "TEF_SUPORTA_SAQUE", tocMarca, "O cliente pode sacar no cartão de débito."},
    {kTef, kCartaoTef, "Terminal de autoatendimento", kT, "TEF_TERMINAL_AUTOATENDIMENTO", tocMarca,
     "O cliente opera o PIN-pad sozinho."},
    {kTef, kCartaoTef, "Imprimir a via reduzida", kT, "TEF_VIA_REDUZIDA", tocMarca,
     "O comprovante curto, quando a rede oferece."},
    {kTef, kCartaoTef, "Gerenciador de TEF", kT, "TEF_GERENCIADOR", tocLista, "O programa que fala com a rede de cartões."},
    {kTef, kCartaoTef, "Servidor do TEF", kT, "TEF_SERVIDOR_PROD", tocTexto, "O endereço do servidor do gerenciador."},
    {kTef, kCartaoTef, "Arquivo de log do TEF", kT, "TEF_LOG", tocTexto, "Onde o TEF grava o seu log."},
    {kTef, kCartaoTef, "Pendência ao abrir o TEF", kT, "TEF_PENDENCIA_INICIALIZACAO", tocLista,
     "O que fazer com a transação que ficou pendente."},
    {kTef, kCartaoTef, "Transação pendente", kT, "TEF_TRANSACAO_PENDENTE", tocLista,
     "Como resolver a transação que ficou sem confirmação."},
    {kTef, kCartaoTef, "QR Code do pagamento", kT, "TEF_QRCODE", tocLista, "Onde aparece o QR Code do pagamento."},
    {kTef, kCartaoTef, "Via do cliente", kT, "TEF_VIA_CLIENTE", tocLista, "O comprovante do cliente."},

    {kSat, kCartaoSat, "Biblioteca do fabricante do SAT", kT, "CAMINHO_SAT_DLL", tocBiblioteca,
     "A biblioteca (.so) do fabricante, neste computador."},
    {kSat, kCartaoSat, "Como chamar a biblioteca", kT, "TIPO_SAT_DLL", tocLista,
     "A convenção de chamada da biblioteca, ou o Integrador do MF-e."},
    {kSat, kCartaoSat, "Usar o emulador do SAT", kT, "MODELO_SAT_DLL", tocMarca,
     "CNPJ e inscrição estadual de teste do emulador; só para testes."},
    {kSat, kCartaoSat, "Código de ativação do SAT", kP, "CODIGO_ATIVACAO", tocTexto,
     "O código de ativação do aparelho, o mesmo para todos os SAT da empresa."},
};

// How a list stores its items: by position from "0", by the item's own text, or by the values given.
enum TGuarda { gPosicao, gTexto, gValores };

// The fixed choices of one column. Guarda decides what goes to the database for the item chosen,
// and so which edits to the list are harmless to rows already stored.
struct TListaFixa {
    // Compared exactly, so it must be written in the same capitals as the column in kOpcoes.
    const char* Coluna;
    TGuarda Guarda;
    // The texts the operator sees, in UTF-8. With gTexto they are also the stored values, so
    // rewording one leaves existing rows with a value that is no longer in the list.
    std::vector<const char*> Itens;
    // Used with gValores alone and parallel to Itens: one value for each item, in the same order.
    // The other two modes leave it empty.
    std::vector<const char*> Valores;
};

// In a gPosicao list the place of an item is its stored value, so new items go at the end; one
// inserted in the middle would change the meaning of every later position already saved. The text
// can mislead there: in BALANCA_STOPBITS the item "1" is stored as "0" and "1,5" as "1", whereas
// in BALANCA_DATABITS, a gTexto list, "8" is stored as "8". In a gValores list the order is free
// as long as items and values move together: "Caixa" in PAPEL_SEM_SERVIDOR is stored as "C"
// wherever it stands.
const std::vector<TListaFixa> kListas = {
    {"FLAG", gValores,
     {"O operador escolhe (botões abaixo)", "Transmitir a NFC-e", "Pedido não fiscal", "Finalizar sem documento"},
     {"", "N", "P", "F"}},
    {"TIPOFECHAMENTO", gPosicao, {"A4 padrão", "A4 detalhado", "Bobina detalhado", "Bobina sintético"}, {}},
    {"PAPEL_SEM_SERVIDOR", gValores, {"Nenhum (o padrão)", "Caixa", "Tarvela remoto"}, {"N", "C", "Q"}},
    {"TIPOIMPRESSORA", gValores, {"A4", "Bobina ESC/POS", "Bobina gráfica"}, {"1", "2", "3"}},
    {"MODELO", gTexto,
     {"TEXTO", "ELGIN", "EPSON", "BEMATECH", "DARUMA", "VOX", "DIEBOLD", "EPSONP2", "POSSTAR", "GPRINTER", "JIANG"}, {}},
    {"VELOCIDADE", gTexto,
     {"75", "110", "134", "150", "300", "600", "1200", "1800", "2400", "4800", "7200", "9600", "14400", "19200", "38400",
      "57600", "115200", "128000"},
     {}},
    // The names the receipt printer's set-up reads back.
    {"PAGINA_CODIGO", gTexto, {"pcNone", "pc437", "pc850", "pc852", "pc860", "pcUTF8", "pc1252"}, {}},
    {"BALANCA_MARCA", gPosicao,
     {"Nenhum", "Filizola", "Toledo", "Toledo 2090", "Toledo 2180", "Urano", "LucasTec", "Magna", "Digitron", "Magellan",
      "Urano POP", "Lider", "Rinnert", "Muller", "Saturno", "AFTS", "Genérica", "Libratek", "Micheletti", "Alfa",
      "Toledo 9091/8530/8540", "Weightech WT1000", "Marel CG62XL", "Weightech WT3000 ABS", "Toledo 2090N",
      "Toledo BCS21", "Precision", "Digitron UL", "Libratek WT3000IR"},
     {}},
    {"BALANCA_PORTA", gTexto, {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10"}, {}},
    {"BALANCA_VELOCIDADE", gTexto,
     {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600"}, {}},
    {"BALANCA_DATABITS", gTexto, {"5", "6", "7", "8"}, {}},
    {"BALANCA_PARIDADE", gPosicao, {"Nenhuma", "Ímpar", "Par", "Marca", "Espaço"}, {}},
    {"BALANCA_STOPBITS", gPosicao, {"1", "1,5", "2"}, {}},
    {"BALANCA_HANDSHAKING", gPosicao, {"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"}, {}},
    // The TEF component's manager kinds, stored by position as existing rows hold them.
    {"TEF_GERENCIADOR", gPosicao,
     {"tefApiNenhum", "tefApiPayGoWeb", "tefApiCliSiTEF", "tefApiElgin", "tefStoneAutoTEF", "tefAditumAPI",
      "tefScopeAPI", "tefDestaxaAPI", "tefTPag", "tefEquals", "tefDirectPin", "tefTXT", "tefAuttar"},
     {}},
    {"TEF_PENDENCIA_INICIALIZACAO", gPosicao, {"Não fazer nada", "Processar as pendentes", "Cancelar ou estornar"}, {}},
    {"TEF_TRANSACAO_PENDENTE", gPosicao, {"Confirmar", "Estornar", "Perguntar"}, {}},
    {"TEF_QRCODE", gPosicao, {"Não suportado", "Automático", "No PIN-pad", "Na tela", "Impresso"}, {}},
    {"TEF_VIA_CLIENTE", gPosicao, {"Imprimir", "Perguntar", "Não imprimir"}, {}},
    // The SAT component's library kinds, stored by name.
    {"TIPO_SAT_DLL", gTexto, {"satNenhum", "satDinamico_cdecl", "satDinamico_stdcall", "mfe_Integrador_XML"}, {}},
};

} // namespace

// The tab titles in display form. The list is built on the first call and kept until the program
// ends, so the reference stays valid and later calls cost nothing.
const QStringList& AbasDoComputador()
{
    static const QStringList abas = [] {
        QStringList r;
        // This sequence alone sets the order of the titles returned; the order of the rows in
        // kOpcoes has no effect on it.
        for (const char* a : {kModo, kImpressoras, kNFCe, kBalanca, kTef, kSat})
            r << QString::fromUtf8(a);
        return r;
    }();
    return abas;
}

// Gives the table itself, not a copy. It is filled during static initialisation, so the
// initialiser of a global in another source file must not call this, as the table may not be built
// yet; the same holds for ListaDaColuna.
const std::vector<TOpcaoDoComputador>& OpcoesDoComputador() { return kOpcoes; }

// Returns two parallel lists: the text at a given index in Itens is stored as the value at the
// same index in Valores. For TIPOFECHAMENTO, "Bobina detalhado" is the third item and its value is
// "2"; for TIPOIMPRESSORA, "Bobina gráfica" is also third, but its value is "3". A column without
// a fixed list gives two empty lists, not an error.
TListaDoComputador ListaDaColuna(const QString& aColuna)
{
    TListaDoComputador r;
    // The search goes on after a match, so a column entered twice in kListas would get the items
    // of both entries one after the other. Keep one entry for each column.
    for (const TListaFixa& l : kListas) {
        if (aColuna != QLatin1String(l.Coluna))
            continue;
        for (size_t i = 0; i < l.Itens.size(); ++i) {
            r.Itens << QString::fromUtf8(l.Itens[i]);
            // Each branch adds exactly one value for the item just added, which keeps the two
            // lists the same length. A new storage mode needs its own branch here, or its items
            // would have no values.
            switch (l.Guarda) {
            // Counts from zero: the first item is stored as "0".
            case gPosicao: r.Valores << QString::number(i); break;
            // The item was appended just above, so the last element of Itens is the current one.
            case gTexto: r.Valores << r.Itens.back(); break;
            // The access is checked: with fewer values than items, at raises std::out_of_range
            // instead of reading past the end.
            case gValores: r.Valores << QString::fromUtf8(l.Valores.at(i)); break;
            }
        }
    }
    return r;
}

// Outer spaces and case are ignored, so " caixa01 " and "CAIXA01" are the same computer. Two blank
// names also compare as equal.
bool EhEsteComputador(const QString& aEscolhido, const QString& aEste)
{
    return aEscolhido.trimmed().compare(aEste.trimmed(), Qt::CaseInsensitive) == 0;
}

// Testing and installing act on the machine the program runs on, so they need the chosen computer
// to be this one; deleting needs it to be another. With aPode true on CAIXA01, choosing CAIXA01
// enables Testar and Instalar, and choosing CAIXA02 enables Excluir alone. With aPode false all
// three stay off.
TBotoesDoComputador BotoesDoComputador(const QString& aEscolhido, const QString& aEste, bool aPode)
{
    const bool este = EhEsteComputador(aEscolhido, aEste);
    TBotoesDoComputador b;
    b.Testar = este && aPode;
    b.Instalar = este && aPode;
    // A blank choice also differs from this computer's name, so it is excluded separately;
    // otherwise the button would be offered with no computer to delete.
    b.Excluir = aPode && !este && !aEscolhido.trimmed().isEmpty();
    return b;
}

// Gives the reason why a test cannot run now, or an empty text when it can. The computer is
// checked before the pending changes, because saving would not help while another computer is
// chosen.
QString RecusaDoTeste(const QString& aEscolhido, const QString& aEste, bool aTerminalAlterado)
{
    if (!EhEsteComputador(aEscolhido, aEste))
        return QStringLiteral("O teste roda neste computador: escolha ") + aEste + QStringLiteral(" no alto.");
    // The test reads the stored settings, so with unsaved changes its result would not match what
    // the screen shows.
    if (aTerminalAlterado)
        return QStringLiteral("Grave antes de testar (F2): o teste usa o que está gravado para este computador.");
    return {};
}

// Builds the choices for a port field: serial ports first, then the three parallel names, then the
// print queues. The serial list is taken by value, so sorting it leaves the caller's list as it
// was. Repeated names are not removed.
QStringList EntradasDePorta(QStringList aSeriais, const QStringList& aFilas)
{
    // The order is that of the characters, not of the numbers: "/dev/ttyS0" comes before
    // "/dev/ttyUSB0", and "/dev/ttyUSB10" before "/dev/ttyUSB2".
    std::sort(aSeriais.begin(), aSeriais.end());
    QStringList r = aSeriais;
    // Offered whether or not the machine has such ports; no check is made here.
    r << QStringLiteral("LPT1") << QStringLiteral("LPT2") << QStringLiteral("LPT3");
    // Queues keep the order received. A queue called Cozinha becomes "RAW:Cozinha", the form that
    // the hint of the receipt printer's port describes.
    for (const QString& f : aFilas)
        r << QStringLiteral("RAW:") + f;
    return r;
}

// Refuses a value longer than its column, so that the operator hears of it instead of having the
// text cut, as Cortado does when it fills the responsible's row. With a column of 10,
// "/dev/ttyUSB0" has 12 characters and is refused with both numbers in the message; with a column
// of 12 it passes.
QString RecusaDoTamanho(const QString& aValor, int aTamanho)
{
    // A size of zero or less means that no limit is known, and then any length is accepted.
    if (aTamanho <= 0 || aValor.size() <= aTamanho)
        return {};
    return QStringLiteral("O valor escolhido tem %1 caracteres, e este campo guarda até %2.")
        .arg(aValor.size())
        .arg(aTamanho);
}

QString TextoSomenteLeitura()
{
    return QStringLiteral("Somente leitura: o seu usuário não tem a permissão \"Central: este computador\".");
}

// Green for 0, amber for 1 and red for everything else. Negative or unknown levels also fall into
// red, so an unexpected level shows as the gravest instead of passing for a good one.
TCorRGB CorDaGravidade(int aGravidade)
{
    switch (aGravidade) {
    case 0: return {25, 136, 84};
    case 1: return {185, 137, 0};
    default: return {220, 53, 69};
    }
}

// A grey that CorDaGravidade does not return, so another computer's state cannot be mistaken for
// one of the severities.
TCorRGB CorDeOutroComputador() { return {108, 117, 125}; }

// Unlike RecusaDoTeste, this does not compare computers and always returns a text; the caller
// decides beforehand that the chosen computer is another one. aEste is the name the operator is
// told to choose, so it must be the machine the program runs on.
QString CertificadoDeOutroComputador(const QString& aEste)
{
    return QStringLiteral("O certificado se confere no próprio computador: escolha ") + aEste
        + QStringLiteral(" no alto.");
}

} // namespace kalvo
