// A web caller for door-node's end-to-end tests: headless chromium, driven
// by puppeteer-core, opens door-node's page as a caller named in the URL.
//   node web_caller.js URL call     a whole rumour call: typed and pasted
//                                   text saved; prints the title's box
//                                   corners and the sizes before and after
//                                   a resize of the window
//   node web_caller.js URL resize   the page opened, the window resized,
//                                   the page closed
// Prints one line of JSON; exits 1 with the reason on a failure.
const puppeteer = require("puppeteer-core");

const [url, mode] = process.argv.slice(2);

async function main() {
  const browser = await puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 600 });
    await page.goto(url);
    const rows = () =>
      page.evaluate(() => {
        const t = window.term;
        if (!t) return [];
        const out = [];
        for (let i = 0; i < t.rows; i++) {
          const line = t.buffer.active.getLine(i);
          out.push(line ? line.translateToString(false) : "");
        }
        return out;
      });
    const waitText = async (text, ms = 60000) => {
      for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 100)))
        if ((await rows()).join("\n").includes(text)) return;
      throw new Error("no " + JSON.stringify(text) + " on the screen:\n" + (await rows()).join("\n"));
    };
    const size = () => page.evaluate(() => [window.term.cols, window.term.rows]);
    const resize = async () => {
      const before = await size();
      await page.setViewport({ width: 1400, height: 900 });
      for (const end = Date.now() + 10000; Date.now() < end; await new Promise((r) => setTimeout(r, 50))) {
        const now = await size();
        if (now[0] !== before[0] || now[1] !== before[1]) return [before, now];
      }
      throw new Error("the terminal kept its size");
    };
    const result = {};
    if (mode === "resize") {
      await page.waitForFunction(() => window.line && window.line.readyState === 1, { timeout: 30000 });
      [result.before, result.after] = await resize();
      await new Promise((r) => setTimeout(r, 500));
    } else {
      await waitText("Enter Rumour");
      const screen = await rows();
      result.corners = [screen[17][9], screen[17][70], screen[19][9], screen[19][70]];
      [result.before, result.after] = await resize();
      await page.keyboard.type("From the web ");
      await page.evaluate(() => window.term.paste("pasted"));
      await page.keyboard.press("Enter");
      await waitText("Save Rumour");
      await waitText(" ABORT ");
      await page.keyboard.press("Enter");
      await waitText("Another Qel Production");
    }
    console.log(JSON.stringify(result));
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error(String(e && e.stack ? e.stack : e));
  process.exit(1);
});
