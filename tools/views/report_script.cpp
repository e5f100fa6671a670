/*
 * Holds the report's stylesheet and script as raw string literals, to be put into the page as
 * text. The style is fixed, while the script is assembled around one constant, kBandedSettings.
 * The two work as a pair: the script sets classes, attributes and display values, such as off on a
 * key or aria-sort on a header, and the style gives these their look. Both find their targets by
 * the class names and data attributes that the views write, so a name changed in one place has to
 * change in the others.
 */
#include "views/report_script.hpp"

#include <string>

#include "views/anytime_figures.hpp"

namespace views {

// The pointer is to a string literal, so it stays valid for the whole run and the caller must not
// free it. Being raw, the literal passes the backslashes of the sort arrows on to CSS as they are.
// Some rules set the state before the script has acted: a detail mark is hidden unless it has
// data-best, and later the script's inline display value overrides this. The tip ignores the
// pointer, so it cannot come between the mouse and the chart. The table classes n, best and
// may-be-best are among those the race tables use.
const char* report_style() {
    return R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; }
@media (max-width: 1000px) { body { margin: 1em 0.8em; } }
h1, h2, h3, p, li, dd, dt, figcaption, summary { overflow-wrap: anywhere; }
.box { max-width: 100%; overflow-x: auto; }
table { border-collapse: collapse; font-size: 0.9em; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.45em; }
th { background: #eee; }
table.sortable th { cursor: pointer; user-select: none; }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.source { min-width: 6em; overflow-wrap: anywhere; }
td.long { white-space: normal; overflow-wrap: anywhere; min-width: 6em; }
td.verdict, td.mark, td.setting { white-space: nowrap; }
tr.best { background: #d9f2d9; }
tr.may-be-best { background: #eef8ee; }
td.mark { text-align: center; font-weight: bold; }
p.fit-note { font-size: 0.9em; color: #444; }
p.fit-note button, ul.legend button { font-size: 0.85em; }
dl.provenance { display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: 0.15em 1em; margin: 0.5em 0; }
dl.provenance dt { font-weight: bold; }
dl.provenance dd { margin: 0; }
code { overflow-wrap: anywhere; }
.common { font-size: 1.05em; }
figure.chart { margin: 1.2em 0 2em; max-width: 980px; }
figure.chart svg.plot { display: block; width: 100%; height: auto; }
ul.legend { list-style: none; padding: 0; margin: 0.4em 0; display: flex; flex-wrap: wrap; gap: 0.25em 1em; font-size: 0.9em; }
li.key { display: inline-flex; align-items: center; gap: 0.35em; }
li.key[role=button] { cursor: pointer; }
li.key.off { opacity: 0.45; text-decoration: line-through; }
li.key:focus { outline: 2px solid #1f5fbf; }
.detail { display: none; }
.detail[data-best] { display: inline; }
p.chart-note { font-size: 0.9em; color: #444; margin: 0.3em 0; }
figcaption { font-size: 0.95em; color: #333; }
pre { background: #f6f6f6; padding: 0.5em; overflow-x: auto; max-width: 100%; }
.warnings { border-left: 4px solid #c8102e; background: #fdf0f0; padding: 0.3em 1em; }
.tip { position: fixed; z-index: 10; max-width: 26em; background: #fffff0; border: 1px solid #888;
       padding: 0.25em 0.5em; font-size: 0.85em; pointer-events: none; box-shadow: 1px 1px 4px #aaa; }
)";
}

// The script runs as soon as it is read and looks its elements up once, so it must stand after the
// tables and charts in the page. The literal is split where the constant goes in; the second piece
// opens with the bracket that closes the condition. Neither piece may contain a closing bracket
// directly followed by a double quote, which would end the literal. Fitting shows all columns
// again, then hides one data-drop level at a time, lowest first, measuring after each; columns
// without a level above 0 stay. Resizing waits for a pause of 100 ms before it fits again.
std::string report_script() {
    std::string script = R"(
(function () {
  function each(list, f) { Array.prototype.forEach.call(list, f); }

  // Sorting by a click on a header: numbers by value (inf above every figure, unknown
  // last), texts by code order; a second click reverses.
  each(document.querySelectorAll('table.sortable'), function (table) {
    var headers = table.tHead.rows[0].cells;
    function key(cell) {
      var t = cell.textContent;
      if (!cell.classList.contains('n')) return t;
      if (t === '') return Infinity;
      if (t === 'inf') return Number.MAX_VALUE;
      var v = parseFloat(t);
      return isNaN(v) ? Infinity : v;
    }
    each(headers, function (th, column) {
      th.addEventListener('click', function () {
        var ascending = th.getAttribute('aria-sort') !== 'ascending';
        each(headers, function (h) { h.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows);
        rows.sort(function (a, b) {
          var x = key(a.cells[column]), y = key(b.cells[column]);
          var order = x < y ? -1 : x > y ? 1 : 0;
          return ascending ? order : -order;
        });
        rows.forEach(function (r) { body.appendChild(r); });
      });
    });
  });

  // Tables that leave out columns, the least needed first, until they fit their box.
  var fitted = [];
  each(document.querySelectorAll('table.fit'), function (table) {
    var box = table.parentNode;
    var note = document.createElement('p');
    note.className = 'fit-note';
    note.hidden = true;
    box.parentNode.insertBefore(note, box.nextSibling);
    var state = { table: table, box: box, note: note, all: false };
    fitted.push(state);
  });
  function show_column(table, column, shown) {
    each(table.rows, function (row) { if (row.cells[column]) row.cells[column].style.display = shown ? '' : 'none'; });
  }
  function fit(state) {
    var table = state.table, headers = table.tHead.rows[0].cells, levels = [];
    each(headers, function (th, column) {
      show_column(table, column, true);
      var level = parseInt(th.getAttribute('data-drop') || '0', 10);
      if (level > 0 && levels.indexOf(level) < 0) levels.push(level);
    });
    levels.sort(function (a, b) { return a - b; });
    var left = [];
    if (!state.all) {
      for (var i = 0; i < levels.length && state.box.scrollWidth > state.box.clientWidth + 1; ++i)
        each(headers, function (th, column) {
          if (parseInt(th.getAttribute('data-drop') || '0', 10) !== levels[i]) return;
          show_column(table, column, false);
          left.push(th.getAttribute('data-name') || th.textContent);
        });
    }
    var note = state.note;
    note.textContent = '';
    if (left.length === 0 && !state.all) { note.hidden = true; return; }
    note.hidden = false;
    note.appendChild(document.createTextNode(state.all ? 'All columns shown; the table scrolls in its box. '
                                                       : 'Left out to fit the window: ' + left.join(', ') + '. '));
    var button = document.createElement('button');
    button.type = 'button';
    button.textContent = state.all ? 'Fit the window' : 'Show every column';
    button.addEventListener('click', function () { state.all = !state.all; fit(state); });
    note.appendChild(button);
  }
  function fit_all() { fitted.forEach(fit); }
  fit_all();
  var pending = null;
  window.addEventListener('resize', function () {
    if (pending) clearTimeout(pending);
    pending = setTimeout(fit_all, 100);
  });

  // The charts: curves hidden and shown by their keys, figures on hover.
  var tip = document.createElement('div');
  tip.className = 'tip';
  tip.setAttribute('role', 'tooltip');
  tip.hidden = true;
  document.body.appendChild(tip);
  each(document.querySelectorAll('figure.chart'), function (figure) {
    var svg = figure.querySelector('svg.plot');
    var points = [];
    each(figure.querySelectorAll('svg.plot .pt, svg.plot .hit'), function (c) {
      var title = c.querySelector('title');
      if (title) { c.setAttribute('data-tip', title.textContent); c.removeChild(title); }
      points.push({ element: c, x: parseFloat(c.getAttribute('cx')), y: parseFloat(c.getAttribute('cy')),
                    group: c.parentNode });
    });
    var keys = figure.querySelectorAll('li.key');
    function details() {
      var shown = figure.querySelectorAll('li.key:not(.off)').length;
      each(figure.querySelectorAll('.detail'), function (mark) {
        var on = mark.closest('g.series').style.display !== 'none' &&
                 (mark.hasAttribute('data-best') || shown <= )" +
                         std::to_string(kBandedSettings) + R"();
        mark.style.display = on ? 'inline' : 'none';
      });
    }
    function set_shown(s, on) {
      each(figure.querySelectorAll('g.series[data-s="' + s + '"]'), function (g) { g.style.display = on ? '' : 'none'; });
      each(figure.querySelectorAll('li.key[data-s="' + s + '"]'), function (k) {
        k.classList.toggle('off', !on);
        k.setAttribute('aria-pressed', on ? 'true' : 'false');
      });
    }
    each(keys, function (k) {
      k.setAttribute('role', 'button');
      k.setAttribute('aria-pressed', 'true');
      k.tabIndex = 0;
      k.title = 'Show or hide this curve';
      function toggle() { set_shown(k.getAttribute('data-s'), k.classList.contains('off')); details(); }
      k.addEventListener('click', toggle);
      k.addEventListener('keydown', function (e) {
        if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); toggle(); }
      });
    });
    var legend = figure.querySelector('ul.legend');
    if (legend && keys.length > 1) {
      [['show all', true], ['hide all', false]].forEach(function (choice) {
        var item = document.createElement('li');
        var button = document.createElement('button');
        button.type = 'button';
        button.textContent = choice[0];
        button.addEventListener('click', function () {
          each(keys, function (k) { set_shown(k.getAttribute('data-s'), choice[1]); });
          details();
        });
        item.appendChild(button);
        legend.appendChild(item);
      });
    }
    var lit = null;
    function light(point) {
      if (lit === point) return;
      if (lit && lit.element.classList.contains('hit')) lit.element.setAttribute('fill', 'transparent');
      lit = point;
      if (lit && lit.element.classList.contains('hit'))
        lit.element.setAttribute('fill', lit.element.getAttribute('data-colour'));
    }
    function hover(e) {
      var matrix = svg.getScreenCTM();
      if (!matrix) return;
      var inverse = matrix.inverse();
      var x = inverse.a * e.clientX + inverse.c * e.clientY + inverse.e;
      var y = inverse.b * e.clientX + inverse.d * e.clientY + inverse.f;
      var reach = 24 / matrix.a, best = null, nearest = reach * reach;
      points.forEach(function (p) {
        if (p.group.style.display === 'none') return;
        var d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
        if (d <= nearest) { nearest = d; best = p; }
      });
      light(best);
      if (!best) { tip.hidden = true; return; }
      tip.textContent = best.element.getAttribute('data-tip');
      tip.hidden = false;
      var left = Math.min(e.clientX + 14, window.innerWidth - tip.offsetWidth - 4);
      tip.style.left = Math.max(0, left) + 'px';
      tip.style.top = (e.clientY + 16) + 'px';
    }
    svg.addEventListener('mousemove', hover);
    svg.addEventListener('pointerdown', hover);
    svg.addEventListener('mouseleave', function () { light(null); tip.hidden = true; });
  });
})();
)";
    // In the charts, titles move into data-tip so that the browser does not show a second tooltip,
    // and point positions are read just once, so they must not change later. Hovering maps the
    // mouse into SVG units and takes the nearest point of a visible curve within 24 screen pixels:
    // in a chart shown at half size the reach is 48 units. Detail marks are worked out again after
    // each toggle, from the number of keys still on; above the limit just those with data-best
    // remain, and a hidden curve shows none.
    return script;
}

}  // namespace views
