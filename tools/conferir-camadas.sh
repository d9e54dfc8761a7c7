#!/usr/bin/env bash
# Fails, naming the line, when a unit includes a header of a layer above its own.
# Usage: tools/conferir-camadas.sh [repository root]   (default: the folder above this script)
set -euo pipefail

RAIZ=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$RAIZ"

# Each group and the groups right below it; a group may include these and everything they may
# include. Folders are relative to src/ (tools/ keep their prefix).
declare -A ABAIXO=(
    [base]=""
    [log]="base"
    [platform/os]="base"
    [platform/db]="platform/os"
    [platform/report]="log platform/db"
    # The data side: connection < module < services; module < watchdog < localmode < numbering.
    [data/connection]="log platform/db"
    [data/module]="data/connection"
    [data/services]="data/module dfe/report"
    [data/watchdog]="data/module"
    [data/localmode]="data/watchdog"
    [data/numbering]="data/localmode"
    # The fiscal document core, lowest first.
    [dfe/codes]="base"
    [dfe/xml]="dfe/codes"
    [dfe/crypto]="dfe/xml"
    [dfe/config]="dfe/crypto"
    [dfe/transport]="dfe/config"
    [dfe/report]="dfe/transport"
    [nfe/model]="dfe/report"
    # The CF-e model, writer and readers, on the fiscal document core's XML base; a failed INI
    # reading goes to the operation log.
    [sat/cfe]="dfe/report log"
    # The SAT back-end base: answers, status, settings and the library it binds.
    [sat/base]="dfe/report"
    [sat/backends]="sat/base sat/integrator"
    [sat/comp]="sat/backends sat/cfe"
    # The MF-e Integrador client and the VFP-e messages: the string writer and reader only.
    [sat/integrator]="dfe/xml"
    [printing/device]="platform/os"
    [printing/posprinter]="printing/device"
    # The A4 DANFE draws through our report layer.
    [printing/danfe]="printing/posprinter nfe/model platform/report"
    # The CF-e receipts: the receipt printer's text routines, the SAT component's receipt base,
    # and our layouts for the graphic one.
    [printing/sat]="printing/danfe sat/comp platform/report"
    # The component links its printer through the printer's own interface.
    [nfe/services]="printing/danfe"
    # The printing service reads the terminal's row and the logo through the data module.
    [printing/service]="printing/posprinter data/services"
    # The theme kit: fields and grid side by side on base.
    [shell/theme/base]="platform/db"
    [shell/theme/fields]="shell/theme/base"
    [shell/theme/grid]="shell/theme/base"
    [shell/theme/window]="shell/theme/fields shell/theme/grid"
    [shell/theme/footer]="shell/theme/window"
    # The builder of described forms makes the data-aware fields.
    [shell/theme/form]="shell/theme/fields"
    [shell]="shell/theme/footer shell/theme/form log platform/report"
    [shell/web]="shell"
    [admin]="data/numbering data/services"
    # The updater and the reseller identity: the operation log and a connection given to them.
    [admin/update]="log platform/db"
    # The configuration centre's window and its pages: the centre's rules under the theme kit;
    # this computer's page reads the company certificate through the fiscal data module.
    [admin/telas]="admin shell fiscal"
    # The sale screen's logic: stock (and with it the data side), the scale's port, the audit
    # trail of deleted items and the printer escape of the order tickets.
    [sale]="catalogue printing/posprinter register/audit"
    # The sale screen's waits on the shell's pop-up.
    [sale/ui]="shell"
    # The sale screen's form: the sale logic under the theme kit and the shell's dialogs.
    [sale/tela]="sale shell"
    # The payment screen's logic: over the sale record, the fiscal payment types and the
    # customer credit ledger.
    [checkout]="sale nfe/model register/credit"
    # The conclusion's dialogs: the payment logic under the theme kit and the shell's dialogs.
    [checkout/telas]="checkout shell"
    # Fiscal rules over the document model; the item builder over them and the data module,
    # filling NF-e and CF-e items.
    [fiscal/rules]="nfe/model log"
    [fiscal/item]="fiscal/rules data/services sat/cfe"
    # The payment screen: the payment logic and its dialogs under the theme kit; the order
    # receipts it prints.
    [checkout/tela]="checkout/telas checkout/nfce checkout/cupom checkout/cfe"
    # Product catalogue and stock, above the whole data side.
    [catalogue]="data/numbering data/services"
    # The registry's rules: the fiscal code rules, the scale layout the sale reads, the HTTPS exchange.
    [catalogue/rules]="catalogue fiscal/rules sale dfe/transport"
    # The catalogue's windows: the catalogue under the theme kit and the shell's dialogs.
    [catalogue/telas]="catalogue shell"
    # The product registry's record over the registry's rules; its form over the catalogue's windows,
    # the movement history, the packagings and the label forms.
    [catalogue/cadastro]="catalogue/rules"
    [catalogue/telas/cadastro]="catalogue/cadastro catalogue/telas catalogue/historico catalogue/embalagem/tela catalogue/etiquetas/telas"
    # The product labels: their logic over our layouts and the device port's names; their two
    # forms over the theme kit, the shell's dialogs and the central data module's selection.
    [catalogue/etiquetas]="printing/device platform/report"
    [catalogue/etiquetas/telas]="catalogue/etiquetas catalogue shell"
    # The movement history: its lists on the data side; its window on the theme kit and the
    # shell's HTML reports.
    [catalogue/historico]="catalogue shell"
    # The packagings: their rules on the data side and our layouts.
    [catalogue/embalagem]="catalogue platform/report"
    [catalogue/embalagem/tela]="catalogue/embalagem shell"
    # PIX: the identifier rules and JSON record bases on the fiscal core's validator and code
    # tables; the BR Code on them.
    [payments/pix/api]="dfe/codes"
    [payments/pix/brcode]="payments/pix/api"
    # The PIX component and the PSP base: the BR Code, and the fiscal core's HTTPS exchange and
    # its OpenSSL providers.
    [payments/pix/psp]="payments/pix/brcode dfe/transport"
    # The bank PSP clients, on the PSP base.
    [payments/pix/providers]="payments/pix/psp"
    # The PIX charge service: the provider clients configured from the central data module.
    [payments/pix]="payments/pix/providers data/module"
    # The dynamic PIX window's controller: the charge service, the receipt on the printing
    # service, the QR code and its printout over our layouts; its window on the shell.
    [payments/pix/dinamico]="payments/pix printing/service platform/report"
    # The static PIX window's controller: the QR code, its picture and printout of the dynamic one.
    [payments/pix/estatico]="payments/pix/dinamico"
    [payments/pix/telas]="payments/pix/dinamico payments/pix/estatico shell"
    # The cash register's audit: the writer, checks and report queries on the data side; its
    # windows on the shell.
    [register/audit]="data/numbering data/services"
    [register/audit/ui]="register/audit shell"
    # TEF: the component and its back end free the payment row of an undone card answer through
    # the data module; its dialogs on the theme kit and the shell's dialogs.
    [payments/tef]="data/module"
    # The smart-POS card service: its client on the fiscal core's HTTPS exchange, its module on
    # the data side.
    [payments/smartpos]="dfe/transport data/module"
    [payments/smartpos/telas]="payments/smartpos shell"
    # The TEF window: its receipts through the printing service, the card column's letter of the
    # payment rules, the TEF start's settings of the data side.
    [payments/tef/telas]="payments/tef shell printing/service checkout"
    # The returns controller: the data side, the stock and serial services of the catalogue;
    # the fiscal data module's deletion of an open note is bound at start-up.
    [register/credit]="catalogue"
    # Receivable titles and their settlements: the data side and the returns' abatement; the
    # quick registry's address from the postal-code lookup; the billing module over the boleto
    # component.
    [people]="register/credit platform/cep people/boleto admin/email people/consulta"
    [people/telas]="people people/fotos shell register/audit/ui"
    # The boleto component: its print layouts on our report layer, the PIX key kinds, the log.
    [people/boleto]="platform/report payments/pix/psp log"
    # The quick return: its logic over the returns controller; its screen on the shell.
    [register/returns]="register/credit printing/service"
    [register/returns/ui]="register/returns shell"
    # The cash register's logic: the audit trail for withdrawals and the printing service for
    # their slips.
    [register/cash]="register/audit printing/service"
    # Its windows: the supervisor window and the theme kit.
    [register/cash/ui]="register/cash register/audit/ui"
    # The sale screen's item dialogs: the sale's rules under the theme kit, and the supervisor
    # window for a serial registered at the counter.
    [register/dialogs]="sale register/audit/ui"
    # The NF-e editor's logic: the fiscal rules of its item taxes, the stock and serial services, the fiscal
    # data module's deletion of an open note, the receivable titles' code draw and the sale prices.
    [nfe_form]="fiscal/rules catalogue fiscal people fiscal/contingencia fiscal/item sale"
    # The fiscal data module: the NF-e component, the receipt printer's settings of the terminal,
    # the QR module width of the configuration centre and the data side's local mode; the TEF answer
    # and the CF-e payment of the acquirer deductions; its mail through the SMTP settings; the
    # contingency operations the pending NF-e numbers use.
    [fiscal]="admin nfe/services printing/service payments/tef sat/cfe admin/email fiscal/contingencia"
    # The SAT data module: the SAT component configured like the fiscal data module, whose
    # readings of the company's row it shares, and the receipt printer's settings of the terminal.
    [sat/modulo]="fiscal sat/comp"
    # The contingency state of a document row and the authoriser's status, over the NF-e component.
    [fiscal/contingencia]="fiscal/rules nfe/services"
    # The sale's NFC-e: the payment logic, the fiscal data module and its item builder.
    [checkout/nfce]="checkout fiscal fiscal/item fiscal/contingencia"
    # The sale's CF-e: the sale's fiscal record and issue, and the SAT data module.
    [checkout/cfe]="checkout/nfce sat/modulo"
    # The order's receipts: the receipt column rules, the printing service and our layouts.
    [checkout/cupom]="checkout printing/service platform/report"
    # The reprint windows: the order receipts, the NFC-e reprint and the theme kit.
    [checkout/reimpressao]="checkout/cupom checkout/nfce shell"
    [app]="people/rotinas people/fotos people/consulta/tela people/camera/tela fiscal sat/modulo printing/sat admin admin/telas admin/update catalogue sale sale/tela sale/ui shell/web printing/service register/audit/ui register/cash register/cash/ui register/dialogs register/returns/ui payments/pix payments/pix/telas payments/tef/telas checkout/tela checkout/telas checkout/reimpressao people/telas catalogue/telas nfe_form nfe_form/email/tela nfe_form/tela catalogue/historico catalogue/embalagem/tela catalogue/telas/cadastro payments/smartpos/telas"
    # The public CNPJ lookup: the fiscal core's HTTPS transport at the installation's address.
    [people/rotinas]="dfe/transport data/connection"
    # A person's photo: blob fields of the database layer, the log.
    [people/fotos]="platform/db log"
    # The customer lookups: the search over the database layer; its windows on the shell and the data module.
    [people/consulta]="platform/db log"
    [people/consulta/tela]="people/consulta shell data/module"
    # The camera: its interface and the Qt Multimedia back end on the log; its window on the shell.
    [people/camera]="log"
    [people/camera/tela]="people/camera shell"
    # The postal-code lookup: the fiscal core's HTTPS transport at the installation's address.
    [platform/cep]="dfe/transport data/connection"
    # The mail component: libcurl's SMTP behind the fiscal components' mail interface.
    [platform/mail]="dfe/transport"
    # The SMTP settings: the company's row through the data module, applied to the mail component.
    [admin/email]="platform/mail data/module log"
    # The NF-e's e-mail: the editor's logic, the NF-e component with its DANFE and the SMTP
    # settings; its form on the shell.
    [nfe_form/email]="nfe_form nfe/services admin/email"
    [nfe_form/email/tela]="nfe_form/email shell"
    # The NF-e form's windows: the editor's logic, its NF-e component with the portrait DANFE, the
    # postal-code lookup, on the shell.
    [nfe_form/tela]="nfe_form nfe/services printing/danfe platform/cep shell"
    [tools/kalvo-db]="data/connection"
    [tools/kalvo-nfe]="nfe/model"
)

# Known exceptions, each by file and the group it reaches:
#   the time zone of a configuration, read by the small text routines;
#   the HTTPS back end the settings choose, created by the transport facade;
#   the footer's routine that lays out a panel's buttons.
declare -A EXCECOES=(
    ["src/dfe/codes/KvDFeUtil.cpp dfe/config"]=1
    ["src/dfe/crypto/KvDFeSSL.cpp dfe/transport"]=1
    ["src/shell/theme/base/uPainelBS.cpp shell/theme/footer"]=1
)

regras() { local g; for g in "${!ABAIXO[@]}"; do echo "$g:${ABAIXO[$g]}"; done; }
excecoes() { local e; for e in "${!EXCECOES[@]}"; do echo "$e"; done; }
arquivos() { find src tools -type f \( -name '*.h' -o -name '*.cpp' \) | sort; }
inclusoes() { grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.cpp' src tools | sort; }

# One awk pass: the rules, the exceptions, the files that exist, then every quoted include.
awk -v script="tools/conferir-camadas.sh" '
function grupo(caminho,   rel, g, melhor) {
    rel = caminho; sub(/^src\//, "", rel); melhor = ""
    for (g in abaixo)
        if (index(rel, g "/") == 1 && length(g) > length(melhor)) melhor = g
    return melhor
}
function pode(de, para,   n, i, lista) {  # may group de include group para?
    if (de == para) return 1
    if ((de SUBSEP para) in memo) return memo[de, para]
    memo[de, para] = 0
    n = split(abaixo[de], lista, " ")
    for (i = 1; i <= n; i++)
        if (pode(lista[i], para)) { memo[de, para] = 1; break }
    return memo[de, para]
}
FNR == 1 { parte++ }
parte == 1 { g = $0; sub(/:.*/, "", g); l = $0; sub(/^[^:]*:/, "", l); abaixo[g] = l; next }
parte == 2 { excecao[$0] = 1; next }
parte == 3 { existe[$0] = 1; next }
{
    arq = $0; sub(/:.*/, "", arq)
    num = $0; sub(/^[^:]*:/, "", num); sub(/:.*/, "", num)
    if (!match($0, /include[[:space:]]*"[^"]+"/)) next
    nome = substr($0, RSTART, RLENGTH); sub(/^include[[:space:]]*"/, "", nome); sub(/"$/, "", nome)
    pasta = arq; sub(/\/[^\/]*$/, "", pasta)
    if ((pasta "/" nome) in existe) alvo = pasta "/" nome
    else if (("src/" nome) in existe) alvo = "src/" nome
    else next  # generated or outside the tree
    de = grupo(arq); para = grupo(alvo)
    if (de == "") {
        if (!(arq in semcamada)) { semcamada[arq] = 1; printf "%s: a folder without a layer: give it one in %s\n", arq, script > "/dev/stderr"; falhas++ }
        next
    }
    if (para == "" || pode(de, para) || ((arq " " para) in excecao)) next
    printf "%s:%s: %s includes %s, of %s, which is not below it\n", arq, num, de, nome, para > "/dev/stderr"
    falhas++
}
END {
    for (g in abaixo) { n = split(abaixo[g], lista, " "); for (i = 1; i <= n; i++) if (!(lista[i] in abaixo)) {
        printf "conferir-camadas: unknown group %s below %s\n", lista[i], g > "/dev/stderr"; exit 2 } }
    if (falhas) { printf "conferir-camadas: %d include(s) out of their layer\n", falhas > "/dev/stderr"; exit 1 }
}' <(regras) <(excecoes) <(arquivos) <(inclusoes)
